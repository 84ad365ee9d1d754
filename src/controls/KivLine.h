#pragma once
// The line control of tutorial pages.
#include "controls/Lines.h"

class TKivLine : public TLine
{
    Q_OBJECT
public:
    explicit TKivLine(TComponent *AOwner = nullptr) : TLine(AOwner) {}
};
