/*
 * Checks a scroll box against its native scroll bar. Children placed beyond the client area give a
 * range and a visible bar that narrows the client. Moving the bar shifts the children's Top, and
 * the bar hides again once nothing reaches past the area. A second test streams the box to object
 * text: AutoScroll and BorderStyle appear only after they are changed, and a bar's range is
 * written as a nested property.
 */
#include "FormTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"
#include "vcl/ScrollBox.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

TEST(ScrollBox, ScrollBarsAppearForChildrenBeyondTheAreaAndMoveThem)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 150, clWhite));
    auto *box = new TScrollBox(form.get());
    box->SetParent(form.get());
    // A 2-pixel border on each side leaves 104 - 4 = 100 by 64 - 4 = 60 for the client.
    box->SetBounds(10, 10, 104, 64); // client 100 x 60 inside the border
    EXPECT_EQ(box->ClientWidth(), 100);

    auto *panel = new TPanel(form.get());
    panel->SetParent(box);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(TColor(0x0000FF));
    panel->SetBounds(0, 100, 50, 40);
    box->UpdateScrollBars();
    // The range is the panel's bottom, 100 + 40 = 140.
    EXPECT_EQ(box->VertScrollBar()->FRange, 140);
    EXPECT_EQ(box->ClientWidth(), 83); // the vertical bar takes its room
    EXPECT_EQ(box->ClientHeight(), 60);
    auto bars = form->Host()->findChildren<QScrollBar *>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars[0]->isVisible());
    EXPECT_EQ(bars[0]->orientation(), Qt::Vertical);
    // The bar's maximum is the range less the client height, 140 - 60 = 80. The bar is 17 wide, so
    // it sits at 12 + 83, just inside the border.
    EXPECT_EQ(bars[0]->maximum(), 80);
    EXPECT_EQ(bars[0]->geometry(), QRect(12 + 83, 12, 17, 60));

    // Moving the bar moves the children (their Top changes, as in the original).
    bars[0]->setValue(80);
    EXPECT_EQ(box->VertScrollBar()->FPosition, 80);
    // Scrolling by 80 moves the panel from 100 to 20, so client row 30 lies inside its 20..60 span
    // and shows its colour.
    EXPECT_EQ(panel->Top(), 20);
    EXPECT_EQ(pixelAt(form.get(), 12 + 10, 12 + 30), TColor(0x0000FF));

    // Scrolling a control into view, and the bar going away when nothing reaches beyond.
    box->SetScrollPosition(0, 0);
    EXPECT_EQ(panel->Top(), 100);
    box->ScrollInView(panel);
    // Scrolling in view brings the panel's bottom to the client's bottom, so its Top becomes 60 -
    // 40 = 20.
    EXPECT_EQ(panel->Top() + panel->Height(), box->ClientHeight());
    box->SetScrollPosition(0, 0);
    panel->SetBounds(0, 0, 50, 40);
    box->UpdateScrollBars();
    EXPECT_FALSE(bars[0]->isVisible());
    EXPECT_EQ(box->ClientWidth(), 100);
}

TEST(ScrollBox, WritesItsPublishedProperties)
{
    TScrollBox box;
    box.setObjectName("ScrollBox1");
    QString text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(&box)));
    EXPECT_FALSE(text.contains("AutoScroll"));
    EXPECT_FALSE(text.contains("BorderStyle"));
    box.SetAutoScroll(false);
    box.SetBorderStyle(bsNone);
    box.VertScrollBar()->FRange = 300;
    text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(&box)));
    EXPECT_TRUE(text.contains("AutoScroll = False"));
    EXPECT_TRUE(text.contains("BorderStyle = bsNone"));
    EXPECT_TRUE(text.contains("VertScrollBar.Range = 300"));
}
