// Arrow keys and Page Up/Down go to the next or previous page only through the page's own
// navigation buttons: the button whose action steps the frame forward or back is clicked.
#include "controls/KivButton.h"
#include "objects/KivActions.h"
#include "pages/KeyboardNavigation.h"
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "vcl/Forms.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A button whose action is Component's action Id with a navigation step.
TKivButton *navButton(TKivPage *Page, TComponent *Component, int Id, TKivFrameNavPage Step, int Top, int *Clicks)
{
    auto *button = new TKivButton(Page);
    button->SetParent(Page);
    button->SetBounds(10, Top, 60, 20);
    button->Action()->SetComponent(Component);
    button->Action()->SetActionID(Id);
    button->Action()->SetAPClassName(QStringLiteral("TKivFrame_NavPage_Params"));
    if (auto *params = qobject_cast<TKivFrame_NavPage_Params *>(button->Action()->ActionParams()))
        params->SetNavPage(Step);
    button->OnClick() = [Clicks](TObject *) { ++*Clicks; };
    return button;
}

} // namespace

TEST(KeyboardNavigation, ArrowsAndPageKeysClickThePagesOwnNavigationButtons)
{
    auto page = std::make_unique<TKivPage>();
    page->SetPosition(poDesigned);
    page->SetBounds(0, 0, 200, 200);
    auto *frame = new TKivFrame(page.get());
    int forward = 0, back = 0, other = 0;
    TKivButton *next = navButton(page.get(), frame, 0, fpgNext, 10, &forward);
    TKivButton *prev = navButton(page.get(), page.get(), 7, fgpPrev, 40, &back);
    navButton(page.get(), frame, 0, fgpFirst, 70, &other); // goes somewhere, but not a step
    page->Show();

    EXPECT_EQ(PageNavigationControl(page.get(), true), next);
    EXPECT_EQ(PageNavigationControl(page.get(), false), prev);
    const struct {
        quint16 key;
        TShiftState shift;
        bool taken;
        int forward, back;
    } cases[] = {
        {VK_NEXT, {}, true, 1, 0},   {VK_RIGHT, {}, true, 2, 0}, {VK_DOWN, {}, true, 3, 0},
        {VK_PRIOR, {}, true, 3, 1},  {VK_LEFT, {}, true, 3, 2},  {VK_UP, {}, true, 3, 3},
        {VK_NEXT, ssShift, false, 3, 3}, {VK_RIGHT, ssCtrl, false, 3, 3}, {VK_HOME, {}, false, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(NavigateByKey(page.get(), c.key, c.shift), c.taken);
        EXPECT_EQ(forward, c.forward);
        EXPECT_EQ(back, c.back);
    }

    // A hidden or disabled button offers no way; neither does a frame's "next or named page"
    // button that is not there.
    next->SetEnabled(false);
    EXPECT_FALSE(NavigateByKey(page.get(), VK_NEXT, {}));
    prev->Hide();
    EXPECT_EQ(PageNavigationControl(page.get(), false), nullptr);
    auto *nextOrNamed = navButton(page.get(), frame, 2, fgpFirst, 100, &forward);
    EXPECT_EQ(PageNavigationControl(page.get(), true), nextOrNamed);
    EXPECT_EQ(other, 0);
    QCoreApplication::processEvents();
}
