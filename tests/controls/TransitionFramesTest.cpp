/*
 * Tests kiv::TransitionFrame and TDissolve. TransitionFrame takes a transition kind, a step, a
 * step count and a control size, and returns the rectangles to reveal, the edge offsets and a zoom
 * flag. TDissolve shuffles all pixel positions of an area and, on each Advance, copies the next
 * share of them from a composite image into a frame. One parameterised test checks every kind at
 * step 3 of 10 on 200 x 100. Other tests cover half-way rounding, empty areas, the shuffle, and
 * stepping back or skipping steps.
 */
#include "controls/TransitionFrames.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QSet>
#include <ostream>

using namespace kiv;
using enum TransitionTypes;

namespace {

// One expected frame: the rectangles revealed at step 3 of 10 and the two offsets of the moving
// edge.
struct FrameCase
{
    TransitionTypes kind;
    QVector<QRect> areas;
    int offsetX, offsetY;
};

// Shown in test names.
void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << QMetaEnum::fromType<TransitionTypes>().valueToKey(int(c.kind));
}

class TransitionFrameAt : public ::testing::TestWithParam<FrameCase>
{
};

// Step 3 of 10 on a 200 x 100 control: w = 60, h = 30, half widths 30 / 15, centred at 70 / 35.
TEST_P(TransitionFrameAt, Step3Of10)
{
    const FrameCase &c = GetParam();
    const TTransitionFrame f = TransitionFrame(c.kind, 3, 10, 200, 100);
    EXPECT_EQ(f.Areas, c.areas);
    EXPECT_EQ(f.OffsetX, c.offsetX);
    EXPECT_EQ(f.OffsetY, c.offsetY);
    // Only ZoomDiagOut sets Zoom; every other kind must leave it false.
    EXPECT_EQ(f.Zoom, c.kind == ZoomDiagOut);
}

// At step 3, w = 200 * 3 / 10 = 60 and h = 100 * 3 / 10 = 30. Leftward and upward kinds start at
// 200 - 60 = 140 or 100 - 30 = 70 with negative offsets. The centred kinds offset by half widths,
// and the inward kinds reveal both edges. FadeDiagIn reveals four bands, FadeDissolve has no
// rectangles and no offsets, and ZoomDiagOut shares FadeDiagOut's geometry.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TransitionFrameAt,
    ::testing::Values(FrameCase{FadeRight, {QRect(0, 0, 60, 100)}, 60, 0},
                      FrameCase{FadeLeft, {QRect(140, 0, 60, 100)}, -60, 0},
                      FrameCase{FadeUp, {QRect(0, 70, 200, 30)}, 0, -30},
                      FrameCase{FadeDown, {QRect(0, 0, 200, 30)}, 0, 30},
                      FrameCase{FadeHorOut, {QRect(70, 0, 60, 100)}, 30, 0},
                      FrameCase{FadeHorIn, {QRect(0, 0, 30, 100), QRect(170, 0, 30, 100)}, 30, 0},
                      FrameCase{FadeVerOut, {QRect(0, 35, 200, 30)}, 0, 15},
                      FrameCase{FadeVerIn, {QRect(0, 0, 200, 15), QRect(0, 85, 200, 15)}, 0, 15},
                      FrameCase{FadeDiagOut, {QRect(70, 35, 60, 30)}, 30, 15},
                      FrameCase{FadeDiagIn,
                                {QRect(0, 0, 30, 100), QRect(170, 0, 30, 100), QRect(0, 0, 200, 15), QRect(0, 85, 200, 15)},
                                30, 15},
                      FrameCase{FadeToRB, {QRect(0, 0, 60, 30)}, 60, 30},
                      FrameCase{FadeToLB, {QRect(140, 0, 60, 30)}, -60, 30},
                      FrameCase{FadeToRT, {QRect(0, 70, 60, 30)}, 60, -30},
                      FrameCase{FadeToLT, {QRect(140, 70, 60, 30)}, -60, -30},
                      FrameCase{FadeDissolve, {}, 0, 0},
                      FrameCase{ZoomDiagOut, {QRect(70, 35, 60, 30)}, 30, 15}));

// 105 pixels in 10 steps: 10.5 per step, the halves rounded to even.
TEST(TransitionFrame, FractionalStepsRoundHalvesToEven)
{
    // 105 * n / 10 rounds halves to even: 10.5 becomes 10, 31.5 becomes 32, 52.5 becomes 52 and
    // 94.5 becomes 94. Entry 0 is never read, since the loop starts at 1.
    const int expected[] = {0, 10, 21, 32, 42, 52, 63, 74, 84, 94};
    for (int n = 1; n < 10; ++n) {
        const TTransitionFrame f = TransitionFrame(FadeRight, n, 10, 105, 105);
        ASSERT_EQ(f.Areas.size(), 1);
        EXPECT_EQ(f.Areas[0], QRect(0, 0, expected[n], 105)) << "step " << n;
        EXPECT_EQ(f.OffsetX, expected[n]);
    }
    // The centred kinds place an odd remainder on the right / bottom.
    EXPECT_EQ(TransitionFrame(FadeHorOut, 1, 10, 105, 105).Areas[0], QRect(47, 0, 10, 105));
    EXPECT_EQ(TransitionFrame(FadeHorOut, 1, 10, 105, 105).OffsetX, 5);
}

TEST(TransitionFrame, EmptyAreasAreLeftOut)
{
    // In FadeHorIn each side gets 5 * 0.1 / 2 = 0.25, which rounds to 0. A step count of 0, two
    // lines below, must also yield no rectangles.
    EXPECT_TRUE(TransitionFrame(FadeRight, 1, 100, 30, 30).Areas.isEmpty()); // 0.3 rounds to 0
    EXPECT_TRUE(TransitionFrame(FadeHorIn, 1, 10, 5, 40).Areas.isEmpty());   // 0.25 on each side
    EXPECT_TRUE(TransitionFrame(FadeDown, 1, 0, 10, 10).Areas.isEmpty());
}

// ---------------------------------------------------------------------------------------------

int CountEqualPixels(const QImage &a, const QImage &b)
{
    // Compares over a's size, so b must be at least as large as a.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) == b.pixel(x, y);
    return n;
}

TEST(Dissolve, ListsEveryPixelOnceInShuffledOrder)
{
    TDissolve d;
    // 13 x 7 gives 91 positions.
    d.Start(13, 7);
    ASSERT_EQ(d.PixelCount(), 91);
    QSet<QPair<int, int>> seen;
    int inPlace = 0;
    for (int i = 0; i < d.PixelCount(); ++i) {
        const QPoint p = d.PixelAt(i);
        ASSERT_TRUE(p.x() >= 0 && p.x() < 13 && p.y() >= 0 && p.y() < 7);
        seen.insert({p.x(), p.y()});
        inPlace += p.y() * 13 + p.x() == i;
    }
    // 91 distinct positions for 91 indices prove a permutation, and fewer than 91 in place prove
    // it is not the identity order.
    EXPECT_EQ(seen.size(), 91);
    EXPECT_LT(inPlace, 91);

    // Each position in turn is swapped with the one the random function names.
    d.Start(4, 1, [](quint32) { return 0u; });
    EXPECT_EQ(d.PixelAt(0), QPoint(3, 0));
    EXPECT_EQ(d.PixelAt(1), QPoint(0, 0));
}

TEST(Dissolve, EachStepRevealsItsShareAndGoingBackRevealsNothing)
{
    const QSize size(10, 7); // 70 pixels, 4 steps: 17 per step
    QImage composite(size, QImage::Format_RGB32), frame(size, QImage::Format_RGB32);
    composite.fill(Qt::red);
    frame.fill(Qt::white);
    TDissolve d;
    d.Start(size.width(), size.height());

    d.Advance(1, 4, composite, frame);
    EXPECT_EQ(CountEqualPixels(frame, composite), 17);
    // Jumping from step 1 to step 3 also copies step 2's share, giving 3 * 17 = 51.
    d.Advance(3, 4, composite, frame); // a missed step is caught up
    EXPECT_EQ(CountEqualPixels(frame, composite), 51);
    EXPECT_EQ(d.LastStep(), 3);
    // The revealed pixels are exactly the first 51 of the shuffled order.
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(frame.pixel(d.PixelAt(i)), composite.pixel(d.PixelAt(i)));

    // Going back to steps 2 and 1 copies nothing more but moves LastStep back.
    d.Advance(2, 4, composite, frame);
    d.Advance(1, 4, composite, frame);
    EXPECT_EQ(CountEqualPixels(frame, composite), 51);
    EXPECT_EQ(d.LastStep(), 1);
}

TEST(Dissolve, MismatchedImagesAreLeftAlone)
{
    // The frame is 4 wide and the composite 5, so Advance must copy nothing.
    QImage composite(5, 5, QImage::Format_RGB32), frame(4, 5, QImage::Format_RGB32);
    composite.fill(Qt::red);
    frame.fill(Qt::white);
    TDissolve d;
    d.Start(5, 5);
    d.Advance(2, 3, composite, frame);
    EXPECT_EQ(frame.pixel(0, 0), QColor(Qt::white).rgb());
}

} // namespace
