#pragma once
// Sent by TControl::Show to each of the control's ancestors (WParam: the ancestor's child on the
// way to the shown control), so that a container showing one child at a time, such as a frame
// of exercise pages, can make that child the shown one before the control appears.
#include "vcl/Messages.h"

enum : unsigned {
    CM_SHOWCONTROL = CM_BASE + 200,
};
