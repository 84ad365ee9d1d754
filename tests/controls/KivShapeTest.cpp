// Marking elements: shapes as their pen and brush draw them, the box that blinks as a step,
// lines with arrow heads and the geometry of a head.
#include "controls/ControlServices.h"
#include "controls/KivLine.h"
#include "controls/KivShape.h"

#include "vcl/FormTestSupport.h"
#include "vcl/GraphicsColors.h"
#include "vcl/PlayClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace kivtest;

namespace {

constexpr QRgb White24 = 0xFFFFFF;

QRgb rgbAt(TControl *form, int x, int y)
{
    return painted(form).pixel(x, y) & 0xFFFFFF;
}

QRgb rgb24Of(TColor color)
{
    return ColorToQColor(color).rgb() & 0xFFFFFF;
}

// The smallest rectangle around the pixels that are not white.
QRect paintedBounds(TControl *form)
{
    const QImage &image = painted(form);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != White24)
                box |= QRect(x, y, 1, 1);
    return box;
}

int countColour(TControl *form, const QRect &area, QRgb colour)
{
    const QImage &image = painted(form);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
}

} // namespace

TEST(KivShape, NewShapesLookLikeTheFramesHighlightMarks)
{
    std::unique_ptr<TForm> form(makeShownForm(120, 80));
    auto *shape = new TKivShape(form.get());
    shape->SetParent(form.get());
    shape->SetBounds(10, 10, 100, 60);
    EXPECT_EQ(shape->Shape(), stRectangle);
    EXPECT_EQ(shape->Pen()->Width(), MarkPenWidth);
    EXPECT_EQ(rgbAt(form.get(), 11, 40), rgb24Of(MarkPenColor));
    EXPECT_EQ(rgb24Of(MarkPenColor), 0xF5E500u); // RGB 245, 229, 0
    EXPECT_EQ(rgbAt(form.get(), 60, 40), White24); // the inside lets the page show
}

TEST(KivShape, APenOfWidthZeroDrawsInTheBrushColour)
{
    struct Case
    {
        TBrushStyle brush;
        QRgb edge, inside;
    } cases[] = {
        {bsClear, White24, White24},   // nothing at all
        {bsSolid, 0xFF0000, 0xFF0000}, // no black outline around the red inside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.brush));
        std::unique_ptr<TForm> form(makeShownForm(120, 80));
        auto *shape = new TKivShape(form.get());
        shape->SetParent(form.get());
        shape->SetBounds(10, 10, 100, 60);
        shape->Pen()->SetWidth(0);
        shape->Pen()->SetColor(clBlack);
        shape->Brush()->SetColor(clRed);
        shape->Brush()->SetStyle(c.brush);
        EXPECT_EQ(rgbAt(form.get(), 10, 40), c.edge);
        EXPECT_EQ(rgbAt(form.get(), 60, 40), c.inside);
        if (c.brush == bsClear) {
            EXPECT_TRUE(paintedBounds(form.get()).isEmpty());
        }
    }
}

TEST(KivShape, ACircleInAWideControlIsCentredAcrossIt)
{
    std::unique_ptr<TForm> form(makeShownForm(120, 80));
    auto *shape = new TKivShape(form.get());
    shape->SetParent(form.get());
    shape->SetBounds(10, 10, 100, 60);
    shape->SetShape(stCircle);
    // Diameter 58 from x = 21 (pen centre), so the ring with its pen spans about 60 pixels.
    const QRect ring = paintedBounds(form.get());
    EXPECT_NEAR(ring.width(), 60, 2);
    EXPECT_NEAR(ring.height(), 60, 2);
    EXPECT_NEAR(ring.center().x(), 10 + 50, 1);
    EXPECT_EQ(rgbAt(form.get(), 60, 40), White24);
}

TEST(KivBox, BlinksAsAStepAndEndsAfterItsCount)
{
    struct Case
    {
        int count;
        bool enabled;
        bool starts;
        QList<bool> shown; // visibility after each tick
    } cases[] = {
        {4, true, true, {false, true, false, true}},
        {3, true, true, {false, true, false}}, // an odd count leaves it hidden
        {0, true, false, {}},
        {4, false, false, {}},
    };
    TPlayClock::SetFast(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        TComponent owner;
        auto *box = new TKivBox(&owner);
        EXPECT_EQ(box->GetKivObject()->VisibleMode(), tvmNormalPresentation);
        box->SetBlinkCount(c.count);
        box->SetEnabled(c.enabled);
        int done = 0;
        const qint64 start = TPlayClock::Now();
        ASSERT_EQ(box->Start([&] { ++done; }), c.starts);
        QList<bool> shown;
        while (box->Running() && TPlayClock::FireNext()) {
            QCoreApplication::processEvents();
            shown << box->Visible();
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(done, c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(TPlayClock::Now() - start, c.count * TKivBox::BlinkInterval);
        }
    }
    TPlayClock::SetFast(false);
}

TEST(KivBox, StoppingEndsWithoutTheCallback)
{
    TPlayClock::SetFast(true);
    TComponent owner;
    auto *box = new TKivBox(&owner);
    box->SetBlinkCount(4);
    int done = 0;
    ASSERT_TRUE(box->Start([&] { ++done; }));
    TPlayClock::FireNext();
    QCoreApplication::processEvents();
    box->Stop();
    EXPECT_FALSE(box->Running());
    EXPECT_FALSE(TPlayClock::FireNext());
    EXPECT_EQ(done, 0);
    TPlayClock::SetFast(false);
}

TEST(ArrowHead, CornersLieBehindTheTipAtTheHeadsSize)
{
    struct Case
    {
        QPoint p1, p2, tip;
        int k, r, pen;
        bool turned;
        QPoint c1, c2;
    } cases[] = {
        // Width 3 x 1 + 5 = 8, length 16: corners 16 behind the tip, 4 to each side.
        {{0, 50}, {100, 50}, {0, 50}, 3, 2, 1, false, {16, 54}, {16, 46}},
        {{0, 50}, {100, 50}, {100, 50}, 3, 2, 1, true, {84, 46}, {84, 54}},
        // Vertical: the base lies below an unturned tip.
        {{50, 0}, {50, 100}, {50, 0}, 3, 2, 1, false, {46, 16}, {54, 16}},
        // Width 5 x 1 + 5 = 10 at length rate 1.
        {{0, 0}, {10, 0}, {0, 0}, 5, 1, 1, false, {10, 5}, {10, -5}},
    };
    for (const Case &c : cases) {
        const TArrowHead head = ArrowHeadGeometry(c.p1, c.p2, c.tip, c.k, c.r, c.pen, c.turned);
        EXPECT_EQ(head.Tip, c.tip);
        EXPECT_EQ(head.Corner1, c.c1);
        EXPECT_EQ(head.Corner2, c.c2);
    }
}

TEST(KivLine, DrawsItsLineWithHeadsAtTheEndsItsArrowNames)
{
    // Columns (or rows) next to each end: a head makes the line wide there.
    struct Case
    {
        TLineDirection direction;
        TLineArrow arrow;
        bool headAtStart, headAtEnd;
    } cases[] = {
        {ldLeftRight, laNone, false, false},
        {ldLeftRight, laLeft, true, false},
        {ldLeftRight, laRight, false, true},
        {ldLeftRight, laBoth, true, true},
        {ldUpDown, laLeft, true, false}, // a head pointing up at the top end
        {ldUpDown, laRight, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.direction)).arg(int(c.arrow)).toStdString());
        std::unique_ptr<TForm> form(makeShownForm(140, 140));
        auto *line = new TKivLine(form.get());
        line->SetParent(form.get());
        line->SetBounds(20, 20, 100, 100);
        line->SetDirection(c.direction);
        line->SetArrow(c.arrow);
        EXPECT_EQ(line->Color(), clBlack);
        const bool across = c.direction == ldLeftRight;
        // Pixels of the line in a strip 10 pixels into the line from each end.
        auto inkNear = [&](bool atStart) {
            const int along = atStart ? 20 + 10 : 20 + 100 - 11;
            const QRect strip = across ? QRect(along, 20, 1, 100) : QRect(20, along, 100, 1);
            return countColour(form.get(), strip, 0x000000);
        };
        EXPECT_EQ(inkNear(true) > 2, c.headAtStart);
        EXPECT_EQ(inkNear(false) > 2, c.headAtEnd);
        EXPECT_GE(inkNear(true), 1);
        if (c.direction == ldUpDown && c.arrow == laLeft) {
            // The tip is at the top: the head widens downwards from it.
            EXPECT_LT(countColour(form.get(), QRect(20, 21, 100, 1), 0), countColour(form.get(), QRect(20, 32, 100, 1), 0));
        }
    }
}

TEST(KivLine, ZeroWritesAreIgnoredAndDefaultsHold)
{
    TLine line;
    EXPECT_EQ(line.Width(), 100);
    EXPECT_EQ(line.Height(), 60);
    line.SetLineWidth(0);
    line.SetThickness(0);
    line.SetHeadLengthRate(0);
    EXPECT_EQ(line.LineWidth(), 1);
    EXPECT_EQ(line.Thickness(), 3);
    EXPECT_EQ(line.HeadLengthRate(), 2);
    line.SetLineWidth(4);
    EXPECT_EQ(line.LineWidth(), 4);
}
