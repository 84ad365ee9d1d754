#pragma once
// Controls paint themselves into their form's buffer, so Qt knows nothing of them: assistive
// technology (a screen reader over AT-SPI) sees them through the interfaces made here. Each
// control describes itself through TControl::AccessibleInfo; the form's widget lists the
// described controls in visible order (top to bottom, then left to right), which is also the
// order a Tab press walks. Native child widgets (edit fields, lists) keep Qt's own interfaces
// and take the place of their controls in that list.
#include "Controls.h"

#include <QList>

class QAccessibleInterface;

// Makes Qt ask for the interfaces of forms' widgets and of controls here (once per program).
void InstallAccessibility();

// Sorts controls as a reader meets them on screen: by the top of their rectangles in the form's
// buffer, then by the left.
void SortVisibly(QList<TControl *> &Controls);

// The controls assistive technology meets directly inside Container, in visible order: the
// visible described controls, controls with a native widget, and, in the place of a visible
// undescribed windowed control, what it holds.
QList<TControl *> AccessibleChildren(const TWinControl *Container);

// Every control a Tab press can reach in TopLevel's tree, in visible order: window-less
// controls that describe themselves as clickable, and windowed ones that take the focus.
QList<TControl *> TabStops(const TWinControl *TopLevel);

// The interface assistive technology gets for a control (its native widget's for a control
// that has one).
QAccessibleInterface *AccessibleInterfaceOf(TControl *Control);

// Tells assistive technology that Control came up (a page shown, a window opened) and now has
// the reader's attention, so a screen reader reads its name.
void AnnounceAccessible(TControl *Control);
