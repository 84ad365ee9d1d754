/*
 * Lets navigation keys click a page's own forward or back button. stepOf classifies a button by
 * its action's target component, action ID and navigation parameters. PageNavigationControl
 * collects every button on the page that is showing, enabled, clickable and goes the wanted way,
 * orders them with SortVisibly and takes the first. NavigateByKey maps unmodified keys to a
 * direction and clicks that control.
 */
#include "pages/KeyboardNavigation.h"

#include "controls/KivButton.h"
#include "objects/KivActions.h"
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "vcl/Accessibility.h"

namespace {

enum class TStep { None, Forward, Back };

TStep stepOfNavPage(const TKivActionParams *Params)
{
    const auto *nav = qobject_cast<const TKivFrame_NavPage_Params *>(Params);
    if (!nav)
        return TStep::None;
    // Only fpgNext and fgpPrev give a direction; every other navigation value counts as no step.
    return nav->NavPage() == fpgNext ? TStep::Forward : nav->NavPage() == fgpPrev ? TStep::Back : TStep::None;
}

// Where a button's action takes the learner: frame navigation (action 0), the frame's "next
// page or the named one" (2, 3), and the page's navigation (7).
TStep stepOf(const TKivButton *Button)
{
    const TKivAction *action = Button->Action();
    if (!action || action->IsEmpty())
        return TStep::None;
    if (qobject_cast<const TKivFrame *>(action->Component())) {
        if (action->ActionID() == 0)
            return stepOfNavPage(action->ActionParams());
        if (action->ActionID() == 2 || action->ActionID() == 3)
            return TStep::Forward;
    } else if (qobject_cast<const TKivPage *>(action->Component()) && action->ActionID() == 7) {
        return stepOfNavPage(action->ActionParams());
    }
    return TStep::None;
}

} // namespace

TControl *PageNavigationControl(const TKivPage *Page, bool Forward)
{
    if (!Page)
        return nullptr;
    QList<TControl *> found;
    Page->ForEachControl(
        [&](TControl *control) {
            const auto *button = qobject_cast<const TKivButton *>(control);
            if (button && control->IsShowing() && control->IsEnabledInTree() && control->AccessibleInfo().Clickable
                && stepOf(button) == (Forward ? TStep::Forward : TStep::Back))
                found.append(control);
        },
        true);
    // When several buttons match, the first one in visible order is chosen; value(0) gives null
    // when no button matched.
    SortVisibly(found);
    return found.value(0);
}

bool NavigateByKey(TKivPage *Page, quint16 Key, TShiftState Shift)
{
    // A key held with any modifier is left to other shortcut handling.
    if (Shift.testAnyFlags(ssShift | ssCtrl | ssAlt))
        return false;
    bool forward;
    switch (Key) {
    case VK_RIGHT:
    case VK_DOWN:
    case VK_NEXT: forward = true; break;
    case VK_LEFT:
    case VK_UP:
    case VK_PRIOR: forward = false; break;
    default: return false;
    }
    TControl *control = PageNavigationControl(Page, forward);
    if (!control)
        return false;
    control->AccessibleClick();
    return true;
}
