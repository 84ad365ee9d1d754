/*
 * Checks ForEachPicturePlacement for each size style. The Placements helper gathers the placements
 * passed to the callback into a vector, in the order they arrive. A table of single-placement
 * cases checks the target and clip for stretch, proportional, centre, right, none and auto size.
 * Separate tests cover the empty inputs, tiling and the size-frame style, and the half-to-even
 * rounding helper. In size-frame placements every cell is clipped, and the whole picture is moved
 * so that the cell's source region lies under the clip, unscaled.
 */
#include "controls/PictureLayout.h"

#include <gtest/gtest.h>

#include <QVector>
#include <ostream>

using namespace kiv;

namespace {

// The frame parameter defaults to a value-initialised TSizeFrameEdges, which gives the default
// frame that the size-frame tests expect.
QVector<TPicturePlacement> Placements(TTopPictureSizeStyle style, const QRect &rect, const QSize &picture,
                                      TSizeFrameEdges frame = {})
{
    QVector<TPicturePlacement> result;
    ForEachPicturePlacement(style, rect, picture, frame, [&](const TPicturePlacement &p) { result.append(p); });
    return result;
}

// One expected single placement. The what text doubles as the case's name in test output.
struct SingleCase
{
    const char *what;
    TTopPictureSizeStyle style;
    QRect rect;
    QSize picture;
    QRect target;
    // A null clip means Clipped must be false, so an empty QRect can't stand for an expected clip.
    QRect clip; // null = not clipped
};

// Shown in test names.
void PrintTo(const SingleCase &c, std::ostream *os)
{
    *os << c.what;
}

class SinglePlacement : public ::testing::TestWithParam<SingleCase>
{
};

// Exactly one placement is required first, so that indexing [0] below can't run past the vector.
// The clip is compared only when the case expects clipping.
TEST_P(SinglePlacement, TargetAndClip)
{
    const SingleCase &c = GetParam();
    const auto placements = Placements(c.style, c.rect, c.picture);
    ASSERT_EQ(placements.size(), 1) << c.what;
    EXPECT_EQ(placements[0].Target, c.target) << c.what;
    EXPECT_EQ(placements[0].Clipped, !c.clip.isNull()) << c.what;
    if (!c.clip.isNull()) {
        EXPECT_EQ(placements[0].Clip, c.clip) << c.what;
    }
}

// Worked numbers: 200x100 into 100x100 scales by 0.5 to 100x50, and centring moves it down
// (100-50)/2 = 25. 30x10 into 90x60 scales by min(3, 6) = 3 to 90x30. 8x5 into 4x4 gives a height
// of 2.5, which rounds to 2. A 301x200 picture centred gives (100-301)/2 = -100.5, so x is -100. A
// right-aligned picture starts at 10+100-40 = 70. A picture one pixel too large stays unclipped
// and two pixels are clipped. The clip from (-10,-20,50,50) keeps x 0..40 and y 0..30.
INSTANTIATE_TEST_SUITE_P(
    Styles, SinglePlacement,
    ::testing::Values(
        SingleCase{"stretch fills the rectangle", pssStretch, QRect(5, 6, 70, 30), QSize(10, 10), QRect(5, 6, 70, 30), {}},
        SingleCase{"proportional stretch keeps the top left", pssStretchProp, QRect(0, 0, 100, 100), QSize(200, 100),
                   QRect(0, 0, 100, 50), {}},
        SingleCase{"proportional centred moves it down", pssStretchPropCenter, QRect(0, 0, 100, 100), QSize(200, 100),
                   QRect(0, 25, 100, 50), {}},
        SingleCase{"proportional stretch enlarges too", pssStretchProp, QRect(10, 10, 90, 60), QSize(30, 10),
                   QRect(10, 10, 90, 30), {}},
        SingleCase{"proportional size rounds halves to even", pssStretchProp, QRect(0, 0, 4, 4), QSize(8, 5),
                   QRect(0, 0, 4, 2), {}},
        SingleCase{"centre of a small picture", pssCenter, QRect(0, 0, 100, 100), QSize(40, 20), QRect(30, 40, 40, 20), {}},
        SingleCase{"centre of a larger picture shows its middle", pssCenter, QRect(0, 0, 100, 100), QSize(301, 200),
                   QRect(-100, -50, 301, 200), QRect(0, 0, 100, 100)},
        SingleCase{"right aligns the right edges", pssRight, QRect(10, 0, 100, 50), QSize(40, 20), QRect(70, 0, 40, 20), {}},
        SingleCase{"none at the top left", pssNone, QRect(3, 4, 50, 50), QSize(20, 20), QRect(3, 4, 20, 20), {}},
        SingleCase{"one pixel too large is not cut", pssAutoSize, QRect(0, 0, 100, 100), QSize(101, 101),
                   QRect(0, 0, 101, 101), {}},
        SingleCase{"two pixels too large are cut", pssNone, QRect(0, 0, 100, 100), QSize(102, 80), QRect(0, 0, 102, 80),
                   QRect(0, 0, 100, 100)},
        SingleCase{"the cut never starts left of or above 0", pssNone, QRect(-10, -20, 50, 50), QSize(80, 80),
                   QRect(-10, -20, 80, 80), QRect(0, 0, 40, 30)}));

// A picture with either side zero, or a rectangle of zero width, yields no placements. This holds
// for the stretch, tile and size-frame styles alike.
TEST(PictureLayout, EmptyPictureOrZeroSizedStretchPlacesNothing)
{
    EXPECT_TRUE(Placements(pssStretch, QRect(0, 0, 10, 10), QSize(0, 0)).isEmpty());
    EXPECT_TRUE(Placements(pssTile, QRect(0, 0, 10, 10), QSize(5, 0)).isEmpty());
    EXPECT_TRUE(Placements(pssStretch, QRect(0, 0, 0, 10), QSize(5, 5)).isEmpty());
    EXPECT_TRUE(Placements(pssSizeFrame, QRect(0, 0, 0, 10), QSize(60, 60)).isEmpty());
}

// 100 wide by 40 gives columns at 10, 50 and 90, and 70 high by 30 gives rows at 20, 50 and 80, so
// there are 9 tiles. The last tile ends at 130 by 110, beyond the rectangle's 110 by 90, yet it is
// not clipped.
TEST(PictureLayout, TileCoversTheRectangleFromItsCorner)
{
    const auto tiles = Placements(pssTile, QRect(10, 20, 100, 70), QSize(40, 30));
    ASSERT_EQ(tiles.size(), 9);
    EXPECT_EQ(tiles.first().Target, QRect(10, 20, 40, 30));
    EXPECT_EQ(tiles[1].Target, QRect(50, 20, 40, 30)); // row by row
    EXPECT_EQ(tiles.last().Target, QRect(90, 80, 40, 30)); // the last ones reach beyond
    for (const auto &t : tiles)
        EXPECT_FALSE(t.Clipped);
}

// The default frame (10, 10, 50, 50) on a 60 x 60 picture into 200 x 100: columns 0 (10 wide),
// 10, 50, 90, 130 (40 each), 170 (cut to 20), 190 (10); rows 0 (10), 10, 50 (40 each), 90 (10).
TEST(PictureLayout, SizeFrameTilesEdgesAndCentreBetweenIntactCorners)
{
    // The cells come row by row, so cell (r, c) is at index r*7 + c.
    const auto cells = Placements(pssSizeFrame, QRect(0, 0, 200, 100), QSize(60, 60));
    ASSERT_EQ(cells.size(), 4 * 7);
    const int columns[] = {0, 10, 50, 90, 130, 170, 190};
    const int widths[] = {10, 40, 40, 40, 40, 20, 10};
    const int sourceX[] = {0, 10, 10, 10, 10, 10, 50};
    const int rows[] = {0, 10, 50, 90};
    const int heights[] = {10, 40, 40, 10};
    const int sourceY[] = {0, 10, 10, 50};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 7; ++c) {
            const TPicturePlacement &cell = cells[r * 7 + c];
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_TRUE(cell.Clipped);
            // The clip is the destination cell. The expected target places the cell's source
            // offset (sourceX, sourceY) at the cell's origin.
            EXPECT_EQ(cell.Clip, QRect(columns[c], rows[r], widths[c], heights[r]));
            // The picture lies so that the cell's source is under the cell, unscaled.
            EXPECT_EQ(cell.Target, QRect(columns[c] - sourceX[c], rows[r] - sourceY[r], 60, 60));
        }
    }
}

TEST(PictureLayout, SizeFrameFollowsTheRectanglesCorner)
{
    // The same layout, moved by (100, 50). The last clip is at (100+190, 50+90). Its target is
    // that origin minus the source offset (50, 50), which is (240, 90).
    const auto cells = Placements(pssSizeFrame, QRect(100, 50, 200, 100), QSize(60, 60));
    ASSERT_EQ(cells.size(), 28);
    EXPECT_EQ(cells.first().Clip, QRect(100, 50, 10, 10));
    EXPECT_EQ(cells.last().Clip, QRect(290, 140, 10, 10));
    EXPECT_EQ(cells.last().Target, QRect(240, 90, 60, 60));
}

TEST(PictureLayout, SizeFrameInNarrowRectangles)
{
    // Narrower than the left edge: the left column is cut to the rectangle; the right column
    // would start left of it and is left out.
    auto cells = Placements(pssSizeFrame, QRect(0, 0, 6, 60), QSize(60, 60));
    // No cell may reach left of the rectangle, which would happen if the right column were placed
    // at 6-10 = -4.
    for (const auto &cell : cells)
        EXPECT_EQ(cell.Clip.left(), 0);
    // A height of 60 gives rows 0 (10), 10 (40) and 50 (10), each one column wide.
    ASSERT_EQ(cells.size(), 3); // top, one centre row, bottom
    EXPECT_EQ(cells[0].Clip, QRect(0, 0, 6, 10));
    EXPECT_EQ(cells[1].Clip, QRect(0, 10, 6, 40));
    EXPECT_EQ(cells[2].Clip, QRect(0, 50, 6, 10));

    // Exactly the picture's size: the picture itself, in nine cells.
    cells = Placements(pssSizeFrame, QRect(0, 0, 60, 60), QSize(60, 60));
    // A 60x60 rectangle gives 3x3 cells. Each column and row offset equals its source offset, so
    // every target is the picture at the origin.
    ASSERT_EQ(cells.size(), 9);
    for (const auto &cell : cells)
        EXPECT_EQ(cell.Target, QRect(0, 0, 60, 60));
}

TEST(PictureLayout, SizeFrameWithoutCentreDrawsThePictureUnscaled)
{
    // Both frames leave no centre region in a 60x60 picture. The picture is then drawn once, at
    // the rectangle's corner, without a clip.
    for (const TSizeFrameEdges frame : {TSizeFrameEdges{20, 10, 20, 50}, TSizeFrameEdges{10, 50, 50, 40}}) {
        const auto p = Placements(pssSizeFrame, QRect(7, 8, 200, 100), QSize(60, 60), frame);
        ASSERT_EQ(p.size(), 1);
        EXPECT_EQ(p[0].Target, QRect(7, 8, 60, 60));
        EXPECT_FALSE(p[0].Clipped);
    }
}

// Exact halves go to the even neighbour: 10.5 becomes 10, 31.5 becomes 32 and -1.5 becomes -2. A
// value just below a half rounds down.
TEST(PictureLayout, RoundHalfEvenAsTheDesignsExpect)
{
    EXPECT_EQ(RoundHalfEven(10.5), 10);
    EXPECT_EQ(RoundHalfEven(31.5), 32);
    EXPECT_EQ(RoundHalfEven(2.4999), 2);
    EXPECT_EQ(RoundHalfEven(-1.5), -2);
}

} // namespace
