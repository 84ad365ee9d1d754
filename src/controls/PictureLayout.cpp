#include "PictureLayout.h"

#include <algorithm>
#include <cmath>

namespace kiv {

int RoundHalfEven(double value)
{
    return int(std::nearbyint(value)); // the default rounding mode rounds halves to even
}

namespace {

struct Strip
{
    int at;     // position in the rectangle
    int source; // position in the picture
    int length;
};

// The strips of one direction of the nine-slice grid: the leading edge (`lead` long), the
// centre (`centreStart` to `centreEnd` of the picture) repeated up to where the trailing edge
// (`trail` long) begins, the last repetition cut; the trailing edge only where it starts
// inside the rectangle when `trailOnlyInside`.
template <typename Visit>
void ForEachStrip(int size, int lead, int centreStart, int centreEnd, int trail, bool trailOnlyInside, Visit visit)
{
    visit(Strip{0, 0, lead});
    const int centre = centreEnd - centreStart;
    const int trailAt = size - trail;
    for (int at = lead; at < trailAt; at += centre)
        visit(Strip{at, centreStart, std::min(centre, trailAt - at)});
    if (!trailOnlyInside || trailAt > 0)
        visit(Strip{trailAt, centreEnd, trail});
}

void PlaceSizeFrame(const QRect &rect, const QSize &pictureSize, const TSizeFrameEdges &f,
                    const std::function<void(const TPicturePlacement &)> &place)
{
    if (f.Left >= f.Right || f.Top >= f.Bottom) {
        // No usable centre: the picture as it is, at the rectangle's corner.
        place(TPicturePlacement{QRect(rect.topLeft(), pictureSize), QRect(), false});
        return;
    }
    const int rw = rect.width(), rh = rect.height();
    if (rw == 0 || rh == 0)
        return;
    const int gw = pictureSize.width(), gh = pictureSize.height();
    // The left column never reaches beyond the rectangle; the top row keeps its height.
    ForEachStrip(rh, f.Top, f.Top, f.Bottom, gh - f.Bottom, false, [&](const Strip &row) {
        ForEachStrip(rw, std::min(f.Left, rw), f.Left, f.Right, gw - f.Right, true, [&](const Strip &col) {
            if (row.length <= 0 || col.length <= 0)
                return;
            const QPoint cell(rect.left() + col.at, rect.top() + row.at);
            // The whole picture shifted so that the cell's source lies under the cell.
            place(TPicturePlacement{QRect(cell - QPoint(col.source, row.source), pictureSize),
                                    QRect(cell, QSize(col.length, row.length)), true});
        });
    });
}

} // namespace

void ForEachPicturePlacement(TTopPictureSizeStyle style, const QRect &rect, const QSize &pictureSize,
                             const TSizeFrameEdges &sizeFrame,
                             const std::function<void(const TPicturePlacement &)> &place)
{
    int gw = pictureSize.width(), gh = pictureSize.height();
    if (gw <= 0 || gh <= 0)
        return;
    const int rw = rect.width(), rh = rect.height();
    // P as its four edges, starting as a copy of the rectangle.
    int left = rect.left(), top = rect.top(), right = left + rw, bottom = top + rh;

    switch (style) {
    case pssSizeFrame:
        PlaceSizeFrame(rect, pictureSize, sizeFrame, place);
        return;
    case pssTile:
        for (int y = rect.top(); y < rect.top() + rh; y += gh)
            for (int x = rect.left(); x < rect.left() + rw; x += gw)
                place(TPicturePlacement{QRect(x, y, gw, gh), QRect(), false});
        return;
    default:
        break;
    }

    if ((style == pssStretchProp || style == pssStretchPropCenter) && rw > 0 && rh > 0) {
        const double scale = std::max(double(gw) / rw, double(gh) / rh);
        gw = RoundHalfEven(gw / scale);
        gh = RoundHalfEven(gh / scale);
        right = left + gw;
        bottom = top + gh;
    }
    if (style == pssCenter || style == pssStretchPropCenter) {
        const int dx = (rw - gw) / 2, dy = (rh - gh) / 2; // truncating, as the original's div
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    } else if (style == pssRight) {
        left = right - gw;
    }

    if (style == pssStretch || style == pssStretchProp || style == pssStretchPropCenter) {
        if (right > left && bottom > top)
            place(TPicturePlacement{QRect(left, top, right - left, bottom - top), QRect(), false});
        return;
    }

    // pssNone, pssAutoSize, pssCenter, pssRight: unscaled; a picture more than a pixel larger
    // than the rectangle is cut at the rectangle (whose left and top never go below 0).
    const QRect target(left, top, gw, gh);
    if (rw >= gw - 1 && rh >= gh - 1) {
        place(TPicturePlacement{target, QRect(), false});
    } else {
        const int clipLeft = std::max(rect.left(), 0), clipTop = std::max(rect.top(), 0);
        const QRect clip(clipLeft, clipTop, rect.left() + rw - clipLeft, rect.top() + rh - clipTop);
        if (clip.width() > 0 && clip.height() > 0)
            place(TPicturePlacement{target, clip, true});
    }
}

} // namespace kiv
