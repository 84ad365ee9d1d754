#pragma once
// GIF pictures: our own decoder (LZW, global and local colour tables, transparency, interlaced
// rows, animation with frame delays, disposal methods and loop count) and an encoder.
//
// Frames come out composited: each frame is the whole logical screen as it looks after that
// frame was drawn, so showing an animation is showing one image after another. Transparent
// areas (a transparent colour index, or area cleared by "restore to background") stay
// transparent so that the page shows through.
#include "vcl/ImageCodecSupport.h"

#include <QList>
#include <QRect>

#include <vector>

namespace kiv {

enum GifDisposal {
    gifDisposalNone = 0,       // not specified: leave the frame in place
    gifDisposalKeep = 1,       // leave the frame in place
    gifDisposalBackground = 2, // clear the frame's rectangle
    gifDisposalPrevious = 3,   // restore what was there before the frame
};

struct GifFrame
{
    QImage image;        // the whole screen after this frame (RGB32 or premultiplied ARGB)
    QRect rect;          // the frame's own rectangle on the screen
    int delayCs = 0;     // delay after this frame in 1/100 s, as stored
    int disposal = gifDisposalNone;
    int transparentIndex = -1;
    bool interlaced = false;
};

struct GifAnimation
{
    QSize screen;
    std::vector<GifFrame> frames;
    int loopCount = -1;     // -1: no loop extension (shown once); 0: forever; n: repeated n times
    bool transparent = false; // some frame shows transparent pixels
    bool truncated = false;   // the file ended early or was cut at the size limit
};

// False (with an error text) when not even one frame could be read. A file that breaks off
// after some frames keeps those frames and sets `truncated`.
bool decodeGif(QByteArrayView data, GifAnimation *animation, QString *error = nullptr);

// Everything needed to write a GIF exactly as described, frame by frame.
struct GifFrameSpec
{
    QRect rect;
    QByteArray indices; // rect.width() * rect.height() colour indices, row by row
    QList<QRgb> localPalette; // empty: use the global one
    int transparentIndex = -1;
    int disposal = gifDisposalNone;
    int delayCs = 0;
    bool interlaced = false;
    bool controlExtension = true; // write a graphic control extension before the frame
};

struct GifFileSpec
{
    QSize screen;
    QList<QRgb> globalPalette; // empty: none
    int backgroundIndex = 0;
    int loopCount = -1; // -1: no loop extension
    std::vector<GifFrameSpec> frames;
};

QByteArray writeGif(const GifFileSpec &spec);

// A GIF of whole-screen images: exact colours when a frame has at most 255, otherwise a fixed
// 252-colour palette; pixels with alpha below 128 become transparent.
QByteArray encodeGif(const std::vector<QImage> &frames, const std::vector<int> &delaysCs = {},
                     int loopCount = -1);

inline bool looksLikeGif(QByteArrayView data)
{
    return data.size() >= 6 && data.first(3) == QByteArrayView("GIF");
}

} // namespace kiv
