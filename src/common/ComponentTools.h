#pragma once
// Component helpers: names for components made at run time, and the warning boxes that report
// an error inside a component while the operation goes on.
#include "vcl/Classes.h"
#include "vcl/Dialogs.h"

#include <cstdint>

// A component name made from any text: blank and "-" become "_", letters A-Z, a-z and "_"
// stay, digits stay except at the first position, German umlauts and sharp s are spelled out
// (Ae, Oe, Ue, ss, ae, oe, ue), everything else is dropped.
QString MakeIdentifier(const QString &Text);
// True when neither the component nor any owner up its owner chain holds a component of that
// name (compared without case). A null component: every name is free.
bool IsNameFree(const TComponent *Component, const QString &Name);
// The identifier of Base followed by 1, 2, 3 ... until the name is free in Component; with
// KeepPlain the plain identifier itself when that is free.
QString UniqueName(const TComponent *Component, const QString &Base, bool KeepPlain = false);

// Shows Text in a box headed "Fehler in Komponente "<name>":" (or, for an object that is no
// component, "Fehler in Klasse "<class>":"), a line break, then Text. Warning, error and
// information boxes have an OK button, confirmations Yes, No and Cancel. Returns the result.
int ShowComponentError(const QObject *Instance, const QString &Text, TMsgDlgType Type);
// The same as a warning with an OK button.
void ReportError(const QObject *Instance, const QString &Text);

// ---------------------------------------------------------------------------------------------
// Control helpers.
class TControl;
class TWinControl;
struct TMessage;

// The page event message, sent by a page to all its controls. LParam: the code in the low and
// the argument in the high 16 bits.
inline constexpr unsigned PAGE_NOTIFY = 0x1789;

// Codes of the page event message.
enum : int {
    pnShown = 1,     // the page became showing and visible
    pnHidden = 2,    // the page stopped showing
    pnShortCut = 3,  // a key is offered as short cut (argument: the short-cut value); Result 1 = taken
    pnIdle = 4,      // idle tick; Result 1 = a receiver's content changed
    pnShowing = 5,   // the deferred showing step ran, after OnShowing
    pnFirstPaint = 6 // the page was painted for the first time since it was shown
};

// True when the control and all its parents are visible.
bool IsShownFully(const TControl *Control);

// Sends PAGE_NOTIFY to every control below Origin, depth first (a windowed child's own children
// right after it), as one shared message record: WParam = Origin, LParam = code in the low and
// argument in the high 16 bits. Any receiver may set Result; the last value set is returned.
// Controls freed by a receiver meanwhile are skipped.
std::intptr_t BroadcastControlMessage(TWinControl *Origin, int Code, int Argument);
