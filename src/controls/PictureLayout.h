#pragma once
// Where a picture goes when it fills a rectangle in one of the size styles. The layout is kept
// apart from drawing so that the picture class, its tests and anything else that needs to know
// which pixels a picture covers share one piece of geometry.
//
// Rectangles are QRects (x, y, width, height); a size frame is given by its four edges (Left,
// Top, Right, Bottom) as it is stored.
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>

namespace TopPictureTypes {
Q_NAMESPACE

enum TTopPictureSizeStyle {
    pssNone,
    pssAutoSize,
    pssCenter,
    pssStretch,
    pssStretchProp,
    pssStretchPropCenter,
    pssSizeFrame,
    pssTile,
    pssRight,
};
Q_ENUM_NS(TTopPictureSizeStyle)

} // namespace TopPictureTypes

using TopPictureTypes::TTopPictureSizeStyle;
using enum TopPictureTypes::TTopPictureSizeStyle;

namespace kiv {

// Round to the nearest integer, halves to the even neighbour (as the original's Round, so that
// sizes computed from fractions match the designs to the pixel).
int RoundHalfEven(double value);

// One placement of the picture: the whole picture drawn into Target (stretched when Target's
// size differs from the picture's), showing only what lies inside Clip when Clipped.
struct TPicturePlacement
{
    QRect Target;
    QRect Clip;
    bool Clipped = false;
};

// Edges of a size frame: the centre region of the picture for pssSizeFrame.
struct TSizeFrameEdges
{
    int Left = 10, Top = 10, Right = 50, Bottom = 50;
};

// Calls place for every placement that draws a picture of pictureSize into rect with style,
// in drawing order. Nothing for an empty picture. Tiles and nine-slice cells come one by one,
// so a small picture tiled over a large rectangle costs no memory.
void ForEachPicturePlacement(TTopPictureSizeStyle style, const QRect &rect, const QSize &pictureSize,
                             const TSizeFrameEdges &sizeFrame,
                             const std::function<void(const TPicturePlacement &)> &place);

} // namespace kiv
