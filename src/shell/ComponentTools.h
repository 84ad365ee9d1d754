#pragma once
// Component helpers: names for components made at run time, and the warning boxes that report
// an error inside a component while the operation goes on.
#include "vcl/Classes.h"
#include "vcl/Dialogs.h"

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
