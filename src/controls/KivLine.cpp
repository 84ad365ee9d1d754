/*
 * Registers TKivLine, which adds no behaviour of its own to TLine.
 */
#include "controls/KivLine.h"

KIV_REGISTER_CLASSES(TKivLine)
