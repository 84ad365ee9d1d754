/*
 * Works out, for each step of a transition, which rectangles are revealed and how far the edge has
 * moved, and runs the pixel dissolve. TransitionFrame depends only on kind, step, step count and
 * size. TDissolve keeps a shuffled pixel order from Start until Clear. Each Advance call with a
 * higher step copies the new steps' share of pixels from the finished image into the frame.
 */
#include "TransitionFrames.h"

#include "PictureLayout.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <utility>

namespace kiv {

namespace {

// A rectangle from its edges; empty ones are left out of a frame.
void AddArea(TTransitionFrame &frame, int left, int top, int right, int bottom)
{
    // A zero or negative width or height is dropped, so the early steps of a growing reveal can
    // have no area.
    if (right > left && bottom > top)
        frame.Areas.append(QRect(left, top, right - left, bottom - top));
}

} // namespace

TTransitionFrame TransitionFrame(TransitionTypes kind, int step, int stepCount, int width, int height)
{
    TTransitionFrame frame;
    // With no steps the frame is empty: no areas and zero offsets.
    if (stepCount <= 0)
        return frame;
    const int W = width, H = height;
    const double dx = double(W) / stepCount, dy = double(H) / stepCount;
    // Sizes round half to even. For W = 100 and stepCount = 8, step 3 gives dx = 12.5, w = 38
    // (from 37.5), cx = 19 and x = 31. FadeHorOut then reveals columns 31 to 69 with OffsetX 19;
    // FadeHorIn reveals 0 to 19 and 81 to 100.
    const int w = RoundHalfEven(step * dx), h = RoundHalfEven(step * dy);
    const int cx = RoundHalfEven(step * dx / 2), cy = RoundHalfEven(step * dy / 2);
    const int x = (W - w) / 2, y = (H - h) / 2;

    using enum TransitionTypes;
    switch (kind) {
    // No areas: either nothing at all, or the dissolve, whose pixels TDissolve reveals.
    case None:
    case FadeDissolve:
        break;
    case FadeRight:
        AddArea(frame, 0, 0, w, H);
        frame.OffsetX = w;
        break;
    case FadeLeft:
        AddArea(frame, W - w, 0, W, H);
        frame.OffsetX = -w;
        break;
    case FadeUp:
        AddArea(frame, 0, H - h, W, H);
        frame.OffsetY = -h;
        break;
    case FadeDown:
        AddArea(frame, 0, 0, W, h);
        frame.OffsetY = h;
        break;
    case FadeHorOut:
        AddArea(frame, x, 0, x + w, H);
        frame.OffsetX = w / 2;
        break;
    case FadeHorIn:
        AddArea(frame, 0, 0, cx, H);
        AddArea(frame, W - cx, 0, W, H);
        frame.OffsetX = cx;
        break;
    case FadeVerOut:
        AddArea(frame, 0, y, W, y + h);
        frame.OffsetY = h / 2;
        break;
    case FadeVerIn:
        AddArea(frame, 0, 0, W, cy);
        AddArea(frame, 0, H - cy, W, H);
        frame.OffsetY = cy;
        break;
    case FadeDiagOut:
    case ZoomDiagOut:
        AddArea(frame, x, y, x + w, y + h);
        frame.OffsetX = w / 2;
        frame.OffsetY = h / 2;
        frame.Zoom = kind == ZoomDiagOut;
        break;
    case FadeDiagIn:
        AddArea(frame, 0, 0, cx, H);
        AddArea(frame, W - cx, 0, W, H);
        AddArea(frame, 0, 0, W, cy);
        AddArea(frame, 0, H - cy, W, H);
        frame.OffsetX = cx;
        frame.OffsetY = cy;
        break;
    case FadeToRB:
        AddArea(frame, 0, 0, w, h);
        frame.OffsetX = w;
        frame.OffsetY = h;
        break;
    case FadeToLB:
        AddArea(frame, W - w, 0, W, h);
        frame.OffsetX = -w;
        frame.OffsetY = h;
        break;
    case FadeToRT:
        AddArea(frame, 0, H - h, w, H);
        frame.OffsetX = w;
        frame.OffsetY = -h;
        break;
    case FadeToLT:
        AddArea(frame, W - w, H - h, W, H);
        frame.OffsetX = -w;
        frame.OffsetY = -h;
        break;
    }
    return frame;
}

// ---------------------------------------------------------------------------------------------

void TDissolve::Start(int width, int height, const RandomFunc &random)
{
    // Cleared first, so a zero or negative size leaves the dissolve not started.
    Clear();
    if (width <= 0 || height <= 0)
        return;
    FWidth = width;
    const quint32 count = quint32(width) * quint32(height);
    FPixels.resize(count);
    for (quint32 i = 0; i < count; ++i)
        FPixels[i] = i;
    QRandomGenerator clockSeeded{quint32(QDateTime::currentMSecsSinceEpoch())};
    for (quint32 j = 0; j < count; ++j) {
        // A supplied function is reduced modulo count, so any value it returns stays in range;
        // without one, the clock-seeded generator is used.
        const quint32 k = random ? random(count) % count : clockSeeded.bounded(count);
        std::swap(FPixels[j], FPixels[k]);
    }
    FStarted = true;
}

void TDissolve::Clear()
{
    FPixels.clear();
    FWidth = 0;
    FLastStep = 0;
    FStarted = false;
}

QPoint TDissolve::PixelAt(int index) const
{
    // With width 100, pixel number 250 is column 50 of row 2.
    const quint32 p = FPixels.at(index);
    return QPoint(int(p % quint32(FWidth)), int(p / quint32(FWidth)));
}

void TDissolve::Advance(int step, int stepCount, const QImage &composite, QImage &frame)
{
    if (stepCount <= 0 || FWidth <= 0)
        return;
    const qsizetype count = FPixels.size();
    const int height = int(count / FWidth);
    // Images of another size or depth get no pixels copied, but the step is still recorded as
    // done.
    if (composite.size() != QSize(FWidth, height) || frame.size() != composite.size() ||
        composite.depth() != 32 || frame.depth() != 32) {
        FLastStep = step;
        return;
    }
    // Whole pixels per step: 10 000 pixels over 8 steps are 1250 each, so step s copies positions
    // s * 1250 up to (s + 1) * 1250.
    const qsizetype perStep = count / stepCount;
    const auto *source = reinterpret_cast<const quint32 *>(composite.constBits());
    auto *target = reinterpret_cast<quint32 *>(frame.bits());
    // Rows may be padded, so rows are addressed by bytes per line counted in 32-bit units.
    const qsizetype sourceStride = composite.bytesPerLine() / 4, targetStride = frame.bytesPerLine() / 4;
    // Starts at the last step done. A step at or below it runs no loop, yet still becomes the new
    // last step.
    for (int s = std::max(FLastStep, 0); s < step; ++s) {
        const qsizetype end = std::min(count, (s + 1) * perStep);
        for (qsizetype i = qsizetype(s) * perStep; i < end; ++i) {
            const quint32 p = FPixels[i];
            const qsizetype column = p % quint32(FWidth), row = p / quint32(FWidth);
            target[row * targetStride + column] = source[row * sourceStride + column];
        }
    }
    FLastStep = step;
}

} // namespace kiv
