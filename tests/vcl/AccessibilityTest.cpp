// Keyboard use and assistive technology for controls that paint themselves: the accessible tree
// of a form, Tab through window-less controls in visible order, Enter and Space click, the focus
// mark shows on screen but never in screenshots.
#include "FormTestSupport.h"

#include "vcl/Accessibility.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/StdEdits.h"
#include "vcl/WindowHost.h"

#include <QAccessibleActionInterface>
#include <QMetaEnum>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kivtest;

namespace {

// A window-less button that counts its clicks.
class TTestButton : public TGraphicControl
{
public:
    // Places itself on the parent at (L, T), 40 by 20, and counts each OnClick, so tests can see
    // clicks from keys and from accessibility actions alike.
    TTestButton(TWinControl *Parent, const QString &Caption, int L, int T) : TGraphicControl(Parent)
    {
        SetParent(Parent);
        SetCaption(Caption);
        SetBounds(L, T, 40, 20);
        OnClick() = [this](TObject *) { ++clicks; };
    }
    // Describes the control to the accessible tree as a push button named by its caption and
    // marked clickable; the press action checked below comes with it.
    TAccessibleInfo AccessibleInfo() const override
    {
        TAccessibleInfo info;
        info.Role = QAccessible::PushButton;
        info.Name = Caption();
        info.Clickable = true;
        return info;
    }
    int clicks = 0;
};

// A 60 by 16 label at (L, T). In the tree it shows as static text, but the tab stops leave it out.
TLabel *makeLabel(TWinControl *Parent, const QString &Caption, int L, int T)
{
    auto *label = new TLabel(Parent);
    label->SetParent(Parent);
    label->SetCaption(Caption);
    label->SetBounds(L, T, 60, 16);
    return label;
}

// One line per accessible object below Root: indentation, role number and name.
QStringList describeTree(QAccessibleInterface *Root, int Depth = 0)
{
    // Recursion puts each child's line before its own children's lines, indented two spaces more
    // per level.
    QStringList lines;
    for (int i = 0; i < Root->childCount(); ++i) {
        QAccessibleInterface *child = Root->child(i);
        // Each child must report Root as its parent and i as its index, so the tree holds together
        // when walked in both directions.
        EXPECT_EQ(child->parent(), Root) << child->text(QAccessible::Name).toStdString();
        EXPECT_EQ(Root->indexOfChild(child), i);
        // The role number becomes its enum name through QMetaEnum, giving words such as "Button"
        // and "StaticText".
        lines << QString(Depth * 2, u' ')
                     + QStringLiteral("%1 %2").arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(child->role())),
                                                   child->text(QAccessible::Name));
        lines << describeTree(child, Depth + 1);
    }
    return lines;
}

} // namespace

TEST(Accessibility, TheTreeListsDescribedControlsInVisibleOrderAndLeavesDecorationOut)
{
    std::unique_ptr<TForm> form(makeShownForm(300, 200));
    form->SetCaption(QStringLiteral("Kurs"));
    // A decoration: it fills the top strip yet must not appear in the tree.
    auto *shape = new TShape(form.get());
    shape->SetParent(form.get());
    shape->SetBounds(0, 0, 300, 40);
    // Created in another order than they stand on screen.
    new TTestButton(form.get(), QStringLiteral("Weiter"), 200, 150);
    // The ampersand in the caption is left out of the accessible name, which is plain "Titel".
    makeLabel(form.get(), QStringLiteral("&Titel"), 10, 10);
    auto *panel = new TPanel(form.get()); // undescribed: lends its place to its children
    panel->SetParent(form.get());
    panel->SetBounds(10, 60, 200, 60);
    // Created before "Links", but it stands to its right at the same height, so it comes after.
    new TTestButton(panel, QStringLiteral("Rechts"), 100, 10);
    auto *left = new TTestButton(panel, QStringLiteral("Links"), 10, 10);
    auto *hidden = makeLabel(form.get(), QStringLiteral("Verborgen"), 10, 30);
    // Hidden controls are left out of the tree.
    hidden->Hide();

    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form->Host());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Kurs"));
    // The order runs top to bottom, then left to right within a row. The panel's buttons stand in
    // its place, and the shape and the hidden label are missing.
    EXPECT_EQ(describeTree(window), QStringList({QStringLiteral("StaticText Titel"), QStringLiteral("Button Links"),
                                                 QStringLiteral("Button Rechts"), QStringLiteral("Button Weiter")}));

    // Rectangles on screen and the object under a point.
    QAccessibleInterface *links = window->child(1);
    EXPECT_EQ(links->object(), left);
    // Rectangles are in global screen coordinates, mapped from the control's BufferRect in the
    // host.
    EXPECT_EQ(links->rect(), QRect(form->Host()->mapToGlobal(left->BufferRect().topLeft()), QSize(40, 20)));
    // childAt takes screen coordinates, so the centre of a child's rectangle finds that child
    // again.
    EXPECT_EQ(window->childAt(links->rect().center().x(), links->rect().center().y()), links);
}

TEST(Accessibility, TabWalksTheVisibleOrderEnterAndSpaceClickAndThePressActionToo)
{
    std::unique_ptr<TForm> form(makeShownForm(300, 200));
    // Created in the reverse of the expected order. A and B share the top row with A on the left,
    // and C lies lower.
    auto *c = new TTestButton(form.get(), QStringLiteral("C"), 10, 100);
    auto *b = new TTestButton(form.get(), QStringLiteral("B"), 150, 10);
    auto *a = new TTestButton(form.get(), QStringLiteral("A"), 10, 10);
    auto *off = new TTestButton(form.get(), QStringLiteral("Aus"), 10, 150);
    off->SetEnabled(false);
    // Neither the disabled button nor the label is a tab stop.
    makeLabel(form.get(), QStringLiteral("Text"), 10, 50);
    QWindow *w = windowOf(form.get());
    TWindowHost *host = form->Host();

    EXPECT_EQ(TabStops(form.get()), QList<TControl *>({a, b, c}));
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_EQ(host->KeyFocus(), a);
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_EQ(host->KeyFocus(), b);
    // Return and Space each click the focused control once.
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(b->clicks, 2);
    QTest::keyClick(w, Qt::Key_Tab);
    // Tab after the last stop wraps to the first, and Shift+Tab from the first wraps to the last.
    QTest::keyClick(w, Qt::Key_Tab); // round the end
    EXPECT_EQ(host->KeyFocus(), a);
    QTest::keyClick(w, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(host->KeyFocus(), c);

    // The accessible focused state follows the host's key focus.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
    EXPECT_TRUE(iface->state().focused);
    EXPECT_TRUE(iface->state().focusable);
    QAccessibleActionInterface *actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    // An enabled clickable control offers exactly the press action, which clicks it once.
    ASSERT_EQ(actions->actionNames(), QStringList({QAccessibleActionInterface::pressAction()}));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(c->clicks, 1);
    // A disabled control offers no action and takes no click.
    QAccessibleInterface *disabled = QAccessible::queryAccessibleInterface(off);
    EXPECT_TRUE(disabled->state().disabled);
    EXPECT_TRUE(disabled->actionInterface()->actionNames().isEmpty());
    disabled->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(off->clicks, 0);
    // The refused press reached no other control either.
    EXPECT_EQ(a->clicks, 0);
}

// A text field keeps typing but not Tab: Tab and Shift+Tab leave it for the painted controls
// around it, and the walk starts at the field even when the learner clicked into it after the
// keyboard had reached another control.
TEST(Accessibility, TabLeavesATextFieldForThePaintedControlsAroundIt)
{
    std::unique_ptr<TForm> form(makeShownForm(300, 200));
    auto *above = new TTestButton(form.get(), QStringLiteral("Oben"), 10, 10);
    auto *edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 60, 120, 21);
    auto *below = new TTestButton(form.get(), QStringLiteral("Unten"), 10, 120);
    QWindow *w = windowOf(form.get());
    TWindowHost *host = form->Host();

    // The text field takes its screen place between the two painted buttons.
    ASSERT_EQ(TabStops(form.get()), QList<TControl *>({above, edit, below}));
    QTest::keyClick(w, Qt::Key_Tab);
    // The second Tab enters the field and gives its native widget the focus.
    QTest::keyClick(w, Qt::Key_Tab);
    ASSERT_TRUE(edit->Focused());
    QTest::keyClicks(edit->NativeWidget(), QStringLiteral("ab"));
    // Tab pressed inside the field leaves it for the next painted control, and the field's text
    // stays "ab" with no tab inserted.
    QTest::keyClick(edit->NativeWidget(), Qt::Key_Tab);
    EXPECT_EQ(host->KeyFocus(), below);
    EXPECT_EQ(edit->Text(), QStringLiteral("ab"));
    QTest::keyClick(w, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(edit->Focused());
    QTest::keyClick(edit->NativeWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(host->KeyFocus(), above);

    // Back into the field by mouse: Tab goes on from the field, not from the button above it.
    QTest::mouseClick(edit->NativeWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(edit->Focused());
    QTest::keyClick(edit->NativeWidget(), Qt::Key_Tab);
    EXPECT_EQ(host->KeyFocus(), below);
}

TEST(Accessibility, TheFocusMarkShowsOnScreenButNotInScreenshotsAndTheMouseTakesItAway)
{
    // The button covers x 40 to 79 and y 30 to 49 of a white 120 by 80 form.
    std::unique_ptr<TForm> form(makeShownForm(120, 80, clWhite));
    auto *button = new TTestButton(form.get(), QStringLiteral("OK"), 40, 30);
    QWindow *w = windowOf(form.get());
    TWindowHost *host = form->Host();
    // Taken before anything has focus, as the reference for the screenshot taken with the mark
    // shown.
    const QImage before = host->Screenshot();

    QTest::keyClick(w, Qt::Key_Tab);
    ASSERT_EQ(host->KeyFocus(), button);
    EXPECT_TRUE(host->FocusMarkShown());
    EXPECT_EQ(host->Screenshot(), before);
    // A grab shows what is on screen, the focus mark included.
    const QImage shown = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Dark dashes just inside the control's edge, on the white page.
    int marked = 0;
    // Counts dark pixels along row 31, one pixel inside the button's top edge; more than 10 means
    // a dashed line was drawn there.
    for (int x = 41; x < 79; ++x)
        marked += qGray(shown.pixel(x, 31)) < 128;
    EXPECT_GT(marked, 10);

    // A click on an empty spot hides the mark and clears the key focus, so the Return after it
    // clicks nothing.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(host->FocusMarkShown());
    EXPECT_EQ(host->KeyFocus(), nullptr);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(button->clicks, 0);
}

TEST(Accessibility, AnAnnouncedControlHasTheReadersAttentionUntilAControlTakesTheFocus)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    // A child form embedded as a page inside the shown form.
    auto *page = new TForm(form.get());
    page->SetParent(form.get());
    page->SetCaption(QStringLiteral("Seite 1"));
    page->SetBounds(0, 0, 200, 100);
    page->Show();
    auto *button = new TTestButton(page, QStringLiteral("OK"), 10, 10);

    // Announcing the page gives it the reader's attention: it is reported as a focused pane named
    // by its caption and becomes the window's focus child.
    AnnounceAccessible(page);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form->Host());
    QAccessibleInterface *pane = QAccessible::queryAccessibleInterface(page);
    EXPECT_EQ(pane->role(), QAccessible::Pane);
    EXPECT_EQ(pane->text(QAccessible::Name), QStringLiteral("Seite 1"));
    EXPECT_TRUE(pane->state().focused);
    EXPECT_EQ(window->focusChild(), pane);
    EXPECT_EQ(describeTree(window), QStringList({QStringLiteral("Pane Seite 1"), QStringLiteral("  Button OK")}));

    // Giving a control the key focus moves the reader's attention from the page to that control.
    form->Host()->SetKeyFocus(button);
    EXPECT_FALSE(pane->state().focused);
    EXPECT_EQ(window->focusChild(), QAccessible::queryAccessibleInterface(button));
}
