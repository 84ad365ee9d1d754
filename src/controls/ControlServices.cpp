/*
 * Small control helpers that forward to the hooks held by one shared TKivControlServices. When a
 * hook is not set, ClearPageFeedback and FocusPlayerWindow do nothing, and PostPerform falls back
 * to PostMessage. PositionOnPage converts a control position into page coordinates, which
 * ShowMarkAround uses to place a highlight frame around the control.
 */
#include "controls/ControlServices.h"

#include "vcl/ExtCtrls.h"

namespace {

// How far a highlight frame stands off the control it marks.
constexpr int MarkMargin = 4;

} // namespace

TKivControlServices &ControlServices()
{
    // Function-local static: the hooks stay set for the whole run.
    static TKivControlServices services;
    return services;
}

void ClearPageFeedback(TControl *Control)
{
    if (Control && ControlServices().ClearFeedback)
        ControlServices().ClearFeedback(Control);
}

void PostPerform(TControl *Control, unsigned Msg)
{
    if (!Control)
        return;
    if (ControlServices().PostPerform)
        ControlServices().PostPerform(Control, Msg);
    else
        PostMessage(Control, Msg);
}

void FocusPlayerWindow()
{
    if (ControlServices().FocusPlayer)
        ControlServices().FocusPlayer();
}

QPoint PositionOnPage(const TControl *Control, const TControl *Page)
{
    QPoint at(Control->Left(), Control->Top());
    for (const TWinControl *parent = Control->Parent(); parent && parent != Page; parent = parent->Parent()) {
        if (!parent->Parent() && parent != Page)
            return QPoint(Control->Left(), Control->Top()); // Page is not above the control
        // Example: a control at (10,5) in a panel at (20,30) with inset 2, directly on the page,
        // gives (32,37).
        at += QPoint(parent->Left(), parent->Top()) + QPoint(parent->NonClientInset(), parent->NonClientInset());
    }
    return at;
}

TShape *ShowMarkAround(IKivStepFrame *Frame, const TControl *Control)
{
    TShape *shape = Frame && Control ? Frame->CreateMarkShape() : nullptr;
    if (!shape)
        return nullptr;
    const QPoint at = PositionOnPage(Control, shape->Parent());
    // For a 50x20 control at (32,37), the frame is at (28,33) and is 58x28.
    shape->SetBounds(at.x() - MarkMargin, at.y() - MarkMargin, Control->Width() + 2 * MarkMargin,
                     Control->Height() + 2 * MarkMargin);
    shape->Show();
    return shape;
}
