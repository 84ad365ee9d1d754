/*
 * Checks how child controls are placed on a form: alignment order and sizes, anchors after a
 * client resize, and point conversion through nested parents. Each test builds a borderless form
 * and adds bevel-less panels through the local helper. It then compares each control's rectangle,
 * taken by bounds(), with positions worked out by hand from the client size.
 */
#include "FormTestSupport.h"

#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kivtest;

namespace {

// SetAlign comes last, after the starting bounds. For top-aligned siblings the given Top decides
// their order, as top2 with Top 50 shows.
TPanel *panel(TWinControl *parent, TAlign align, int l, int t, int w, int h)
{
    auto *p = new TPanel(parent);
    p->SetParent(parent);
    p->SetBevelOuter(bvNone);
    p->SetBounds(l, t, w, h);
    p->SetAlign(align);
    return p;
}

QRect bounds(const TControl *c)
{
    return QRect(c->Left(), c->Top(), c->Width(), c->Height());
}

} // namespace

TEST(Layout, AlignFillsTopBottomLeftRightThenClientAndFollowsResizes)
{
    auto form = std::make_unique<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetClientSize(200, 100);
    TPanel *top = panel(form.get(), alTop, 0, 0, 10, 20);
    TPanel *bottom = panel(form.get(), alBottom, 0, 0, 10, 10);
    TPanel *left = panel(form.get(), alLeft, 0, 0, 30, 10);
    TPanel *right = panel(form.get(), alRight, 0, 0, 25, 10);
    TPanel *client = panel(form.get(), alClient, 0, 0, 10, 10);
    TPanel *top2 = panel(form.get(), alTop, 0, 50, 10, 5); // below the first top panel

    // The two top panels stack by their starting Top, 0 before 50, so top2 sits at y 20. Left,
    // right and client share the band from y 25 (20 + 5) down to 90, so its height is 100 - 25 -
    // 10 = 65 and the client width is 200 - 30 - 25 = 145.
    EXPECT_EQ(bounds(top), QRect(0, 0, 200, 20));
    EXPECT_EQ(bounds(top2), QRect(0, 20, 200, 5));
    EXPECT_EQ(bounds(bottom), QRect(0, 90, 200, 10));
    EXPECT_EQ(bounds(left), QRect(0, 25, 30, 65));
    EXPECT_EQ(bounds(right), QRect(175, 25, 25, 65));
    EXPECT_EQ(bounds(client), QRect(30, 25, 145, 65));

    // At 300 by 150 the band is 150 - 25 - 10 = 115 high and the client is 300 - 30 - 25 = 245
    // wide.
    form->SetClientSize(300, 150);
    EXPECT_EQ(bounds(top), QRect(0, 0, 300, 20));
    EXPECT_EQ(bounds(bottom), QRect(0, 140, 300, 10));
    EXPECT_EQ(bounds(right), QRect(275, 25, 25, 115));
    EXPECT_EQ(bounds(client), QRect(30, 25, 245, 115));

    // Hidden aligned controls give their room to the others.
    top2->Hide();
    // Without top2 the band starts at 20 and is 150 - 20 - 10 = 120 high.
    EXPECT_EQ(bounds(client), QRect(30, 20, 245, 120));
    // Margins and padding.
    left->SetAlignWithMargins(true);
    // Margins of 3 give x 3, y 20 + 3 and height 120 - 6 = 114.
    EXPECT_EQ(bounds(left), QRect(3, 23, 30, 114));
    form->Padding()->SetLeft(4);
    EXPECT_EQ(bounds(left), QRect(7, 23, 30, 114));
    EXPECT_EQ(client->Left(), 4 + 3 + 30 + 3);
    // Constraints limit what alignment gives.
    client->Constraints()->SetMaxWidth(100);
    // Alignment alone would give 275 - 40 = 235; MaxWidth caps that at 100.
    EXPECT_EQ(client->Width(), 100);
}

TEST(Layout, AnchorsKeepDistancesOrStretchOrCentreAfterAResize)
{
    auto form = std::make_unique<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetClientSize(200, 100);
    TPanel *corner = panel(form.get(), alNone, 170, 70, 20, 20);
    corner->SetAnchors(akRight | akBottom);
    TPanel *stretch = panel(form.get(), alNone, 10, 10, 180, 20);
    stretch->SetAnchors(akLeft | akTop | akRight);
    TPanel *centred = panel(form.get(), alNone, 90, 40, 20, 20);
    centred->SetAnchors({});
    TPanel *plain = panel(form.get(), alNone, 5, 60, 10, 10);

    form->SetClientSize(300, 150);
    // Right and bottom gaps of 10 are kept: 300 - 10 - 20 = 270 and 150 - 10 - 20 = 120. The
    // stretched panel keeps its right gap of 10, so it is 280 wide. With no anchors the centre
    // stays proportional: 100 of 200 becomes 150 of 300, less half the width gives 140, and 50 of
    // 100 becomes 75, giving 65.
    EXPECT_EQ(bounds(corner), QRect(270, 120, 20, 20));
    EXPECT_EQ(bounds(stretch), QRect(10, 10, 280, 20));
    EXPECT_EQ(bounds(centred), QRect(140, 65, 20, 20));
    EXPECT_EQ(bounds(plain), QRect(5, 60, 10, 10));

    // A control moved by the program keeps its new distances.
    corner->SetLeft(200);
    form->SetClientSize(320, 150);
    // The new right gap is 300 - 200 - 20 = 80, so at 320 wide Left becomes 320 - 80 - 20 = 220.
    EXPECT_EQ(corner->Left(), 220);

    // A form with a frame: the client area is the window minus the classic frame.
    form->SetBorderStyle(bsSingle);
    EXPECT_EQ(form->ClientWidth(), 320);
    // The client size stays and the window grows by 6 across, and by 6 plus a 19-pixel caption
    // down.
    EXPECT_EQ(form->Width(), 320 + 6);
    EXPECT_EQ(form->Height(), 150 + 6 + 19);
}

TEST(Layout, ClientAndScreenCoordinatesConvertThroughTheParents)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    form->SetBounds(50, 40, 200, 100);
    TPanel *outer = panel(form.get(), alNone, 10, 20, 100, 60);
    outer->SetBorderStyle(bsSingle); // a sunken client edge of 2 pixels
    TPanel *inner = panel(outer, alNone, 5, 5, 30, 30);
    const QPoint origin = form->ClientOrigin();
    // Point (1,1) of inner lies 18 right of the form's client origin: outer's Left 10, its 2-pixel
    // edge, inner's Left 5, then the point itself.
    EXPECT_EQ(inner->ClientToScreen(QPoint(1, 1)), origin + QPoint(10 + 2 + 5 + 1, 20 + 2 + 5 + 1));
    EXPECT_EQ(inner->ScreenToClient(inner->ClientToScreen(QPoint(3, 4))), QPoint(3, 4));
    // ClientToParent stops at the given form's client area, so inner's origin maps to 17, 27
    // without any screen offset.
    EXPECT_EQ(inner->ClientToParent(QPoint(0, 0), form.get()), QPoint(17, 27));
    // 100 minus the 2-pixel edge on each side.
    EXPECT_EQ(outer->ClientWidth(), 96);
}
