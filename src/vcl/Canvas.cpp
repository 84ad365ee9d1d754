// TCanvas: the framework's drawing operations on a shared QPainter.
#include "Graphics.h"

#include "SysUtils.h"

#include <QFontMetrics>
#include <QtMath>
#include <cmath>

namespace {

QRect deviceRect(int x1, int y1, int x2, int y2)
{
    // Normalises the corners and treats x2 and y2 as exclusive. For (10,20,4,8) the result runs
    // from (4,8) to (9,19), a 6 by 12 rectangle.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

// Outline rectangle of the framework's shapes: the pen runs along L..R-1, T..B-1.
QRect shapeRect(int x1, int y1, int x2, int y2, int penWidth, bool insideFrame)
{
    // A stroked QRect covers width+1 pixels, so the width is shortened by one. For (0,0,10,10) the
    // result is QRect(0,0,9,9), which outlines pixels 0 to 9.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    // With psInsideFrame, the pen's centre line moves inward so the whole stroke stays inside the
    // corners. For width 5: in is 2, x1 grows by 2 and x2 shrinks by 5-2-1 = 2.
    if (insideFrame && penWidth > 1) {
        const int in = penWidth / 2;
        x1 += in;
        y1 += in;
        x2 -= penWidth - in - 1;
        y2 -= penWidth - in - 1;
    }
    // Clamped at 0, so corners that lie next to each other or coincide give an empty rectangle.
    return QRect(x1, y1, std::max(0, x2 - x1 - 1), std::max(0, y2 - y1 - 1));
}

QPainter::CompositionMode penComposition(TPenMode mode)
{
    // pmCopy, pmBlack and pmWhite fall through to SourceOver; black and white come from the colour
    // in MakePen and Prepare. pmNop keeps the destination, so a brush fill leaves the surface
    // unchanged as well.
    switch (mode) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case pmNop: return QPainter::CompositionMode_Destination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

QPainter::CompositionMode copyComposition(TCopyMode mode)
{
    // cmBlackness and cmWhiteness never get here: CopyRect fills them itself. Plain copy maps to
    // Source, so the source alpha replaces the destination.
    switch (mode) {
    case cmSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case cmSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case cmSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case cmNotSrcCopy: return QPainter::RasterOp_NotSource;
    case cmDstInvert: return QPainter::RasterOp_NotDestination;
    case cmMergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    case cmSrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case cmNotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

// Angle in Qt's 1/16 degrees of a radial point, seen from the centre of r.
int radialAngle16(const QRectF &r, int x, int y)
{
    const double dx = x - r.center().x();
    // The y difference is inverted because surface y grows downwards while Qt's angles turn
    // counter-clockwise from three o'clock. A point straight above the centre gives 90 degrees,
    // which is 1440.
    const double dy = r.center().y() - y;
    double deg = qRadiansToDegrees(std::atan2(dy, dx));
    return int(std::lround(deg * 16));
}

} // namespace

// ---------------------------------------------------------------------------------------------
TCanvasTarget::TCanvasTarget(QImage *surface) : FSurface(surface), FPainter(std::make_unique<QPainter>())
{
    // On a null surface the painter is never begun, so Prepare returns nullptr and every drawing
    // call does nothing. Antialiasing is off so lines and outlines stay pixel-exact.
    if (surface && !surface->isNull() && FPainter->begin(surface)) {
        FPainter->setRenderHint(QPainter::Antialiasing, false);
        FPainter->setRenderHint(QPainter::TextAntialiasing, true);
    }
}

TCanvasTarget::~TCanvasTarget()
{
    Kill();
}

void TCanvasTarget::Kill()
{
    // Clearing FAppliedBy makes the next canvas that uses this target set its clip and origin
    // again.
    if (FPainter->isActive())
        FPainter->end();
    FSurface = nullptr;
    FAppliedBy = nullptr;
}

// ---------------------------------------------------------------------------------------------
TCanvas::TCanvas(QObject *parent)
    : TPersistent(parent), FFont(new TFont(this)), FPen(new TPen(this)), FBrush(new TBrush(this))
{
}

TCanvas::~TCanvas()
{
    // FAppliedBy is a plain pointer; a later canvas created at the same address would otherwise be
    // taken as already applied and skip ApplyClip.
    if (FTarget && FTarget->FAppliedBy == this)
        FTarget->FAppliedBy = nullptr;
}

HDC TCanvas::Handle()
{
    // Returns the canvas itself as the handle. A target that is no longer alive, or that
    // HandleStale reports, is dropped first; as defined here CreateHandle does nothing, so a
    // canvas that was never given a target stays without one.
    if (FTarget && (!FTarget->Alive() || HandleStale()))
        FreeHandle();
    if (!FTarget)
        CreateHandle();
    return this;
}

void TCanvas::CreateHandle() {}

void TCanvas::SetTarget(std::shared_ptr<TCanvasTarget> target, const QPoint &origin, const QRegion *baseClip)
{
    // Gives up this canvas's claim on the old target. The application clip and saved states do not
    // carry over to the new target, and the serial bump makes the next Prepare apply clip and
    // origin.
    if (FTarget && FTarget->FAppliedBy == this)
        FTarget->FAppliedBy = nullptr;
    FTarget = std::move(target);
    FOrigin = origin;
    FBaseClip = baseClip ? *baseClip : QRegion();
    FHasBaseClip = baseClip != nullptr;
    FHasAppClip = false;
    FAppClip = QRegion();
    FSaved.clear();
    ++FStateSerial;
}

void TCanvas::SetHandle(HDC dc)
{
    if (!dc) {
        FreeHandle();
        return;
    }
    // The other canvas's Handle runs first so that its target is current before it is shared. That
    // canvas's combined clip then becomes this canvas's fixed base clip, which its own clip calls
    // can narrow but not widen.
    dc->Handle();
    if (!dc->FTarget) {
        FreeHandle();
        return;
    }
    if (dc->FHasBaseClip || dc->FHasAppClip) {
        const QRegion clip = dc->EffectiveClip();
        SetTarget(dc->FTarget, dc->FOrigin, &clip);
    } else {
        SetTarget(dc->FTarget, dc->FOrigin, nullptr);
    }
}

void TCanvas::FreeHandle()
{
    if (FTarget && FTarget->FAppliedBy == this)
        FTarget->FAppliedBy = nullptr;
    FTarget.reset();
    FOrigin = QPoint();
    FBaseClip = QRegion();
    FHasBaseClip = false;
    FAppClip = QRegion();
    FHasAppClip = false;
    FSaved.clear();
    ++FStateSerial;
}

QRegion TCanvas::EffectiveClip() const
{
    // An empty region here only means that there is no clip; callers check the flags before using
    // it as a clip.
    if (FHasBaseClip && FHasAppClip)
        return FBaseClip.intersected(FAppClip);
    if (FHasBaseClip)
        return FBaseClip;
    if (FHasAppClip)
        return FAppClip;
    return QRegion();
}

void TCanvas::ApplyClip(QPainter *p) const
{
    // The clip is set under the identity transform because it is held in device coordinates; the
    // origin translation is added only afterwards.
    p->resetTransform();
    // Clipping stays on (with the whole surface as clip when there is none): switching it off
    // makes the raster engine ignore a later complex clip region.
    if (FHasBaseClip || FHasAppClip)
        p->setClipRegion(EffectiveClip());
    else
        p->setClipRect(FTarget->Surface()->rect());
    p->setTransform(QTransform::fromTranslate(FOrigin.x(), FOrigin.y()));
    // Brush patterns start at device (0,0), so canvases with different origins on one surface stay
    // aligned.
    p->setBrushOrigin(-FOrigin);
}

QPen TCanvas::MakePen() const
{
    // psClear and pmNop draw no outline at all; a width of 0 is drawn as 1.
    if (FPen->Style() == psClear || FPen->Mode() == pmNop)
        return QPen(Qt::NoPen);
    QColor color = ColorToQColor(FPen->Color());
    if (FPen->Mode() == pmBlack)
        color = Qt::black;
    else if (FPen->Mode() == pmWhite)
        color = Qt::white;
    const int width = std::max(1, FPen->Width());
    QPen pen(color);
    pen.setWidth(width);
    if (width == 1) {
        // One-pixel lines leave out their end point, as LineTo does.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        switch (FPen->Style()) {
        // Dash patterns are in units of the pen width, which is one pixel here: psDash is 18
        // pixels on and 6 off.
        case psDash: pen.setDashPattern({18, 6}); break;
        case psDot: pen.setDashPattern({3, 3}); break;
        case psDashDot: pen.setDashPattern({9, 6, 3, 6}); break;
        case psDashDotDot: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
        case psAlternate: pen.setDashPattern({1, 1}); break;
        default: break;
        }
    } else {
        // Wide pens are solid with round ends and joins.
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

QPainter *TCanvas::Prepare(unsigned needs)
{
    Handle();
    // The message, in German, says that the canvas does not allow drawing.
    if (!FTarget)
        throw EInvalidOperation(QStringLiteral("Die Zeichenfläche gestattet kein Zeichnen"));
    QPainter *p = FTarget->Painter();
    if (!p->isActive())
        return nullptr;
    // The painter is shared by every canvas on the target. When another canvas used it last, or
    // this canvas's clip or origin changed, everything is set again. Zeroing the cached serials
    // forces pen, brush and font back on, since another canvas may have left its own.
    if (FTarget->FAppliedBy != this || FTarget->FAppliedSerial != FStateSerial) {
        ApplyClip(p);
        FTarget->FAppliedBy = this;
        FTarget->FAppliedSerial = FStateSerial;
        FPenSerial = FBrushSerial = FFontSerial = 0;
    }
    if ((needs & NeedPen) && FPenSerial != FPen->Serial()) {
        p->setPen(MakePen());
        FPenSerial = FPen->Serial();
    }
    if ((needs & NeedBrush) && FBrushSerial != FBrush->Serial()) {
        QBrush brush = FBrush->ToQBrush();
        // pmBlack and pmWhite recolour the fill as well, but only when a brush is drawn.
        if (FPen->Mode() == pmBlack && brush.style() != Qt::NoBrush)
            brush.setColor(Qt::black);
        else if (FPen->Mode() == pmWhite && brush.style() != Qt::NoBrush)
            brush.setColor(Qt::white);
        p->setBrush(brush);
        FBrushSerial = FBrush->Serial();
    }
    if ((needs & NeedFont) && FFontSerial != FFont->Serial()) {
        p->setFont(FFont->Handle());
        FFontSerial = FFont->Serial();
    }
    return p;
}

QPainter *TCanvas::Painter()
{
    QPainter *p = Prepare(NeedPen | NeedBrush | NeedFont);
    // The caller may change anything: the next operation of any canvas sets its state again.
    if (p)
        FTarget->FAppliedBy = nullptr;
    return p;
}

void TCanvas::Drawn(const QRect &logicalRect)
{
    if (!FTarget || !FTarget->OnDrawn)
        return;
    // The drawn area is reported in device coordinates and narrowed to the bounding box of the
    // clip; empty results are not reported.
    QRect dev = logicalRect.translated(FOrigin);
    if (FHasBaseClip || FHasAppClip)
        dev &= EffectiveClip().boundingRect();
    if (!dev.isEmpty())
        FTarget->OnDrawn(dev);
}

void TCanvas::Changing()
{
    OnChanging(this);
}

void TCanvas::Changed()
{
    OnChange(this);
}

// ---------------------------------------------------------------------------------------------
void TCanvas::MoveTo(int x, int y)
{
    FPenPos = QPoint(x, y);
}

void TCanvas::LineTo(int x, int y)
{
    // Changing and Changed fire even when nothing can be drawn, and the pen position still moves
    // to (x,y).
    Changing();
    if (QPainter *p = Prepare(NeedPen)) {
        p->setCompositionMode(penComposition(FPen->Mode()));
        p->drawLine(FPenPos, QPoint(x, y));
        const int w = std::max(1, FPen->Width());
        // Inflated by the pen width so that wide pens and round caps are included.
        Drawn(QRect(FPenPos, QPoint(x, y)).normalized().adjusted(-w, -w, w, w));
    }
    FPenPos = QPoint(x, y);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Changing();
    if (QPainter *p = Prepare(NeedPen | NeedBrush)) {
        p->setCompositionMode(penComposition(FPen->Mode()));
        // The corners are exclusive. Rectangle(0,0,10,10) with a 1-pixel pen outlines pixels 0 to
        // 9.
        p->drawRect(shapeRect(x1, y1, x2, y2, FPen->Width(), FPen->Style() == psInsideFrame));
        const int w = FPen->Width();
        Drawn(deviceRect(x1, y1, x2, y2).adjusted(-w, -w, w, w));
    }
    Changed();
}

void TCanvas::FillRect(const TRect &r)
{
    Changing();
    if (QPainter *p = Prepare(NeedBrush)) {
        // Ignores the pen mode and always blends over; TRect's Right and Bottom are exclusive, so
        // Width() counts the pixels exactly.
        if (FBrush->Style() != bsClear) {
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), p->brush());
            Drawn(r.ToQRect());
        }
    }
    Changed();
}

void TCanvas::FrameRect(const TRect &r)
{
    if (r.IsEmpty())
        return;
    Changing();
    if (QPainter *p = Prepare(NeedBrush)) {
        if (FBrush->Style() != bsClear) {
            const QBrush b = p->brush();
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            // Four 1-pixel strips on the last pixel inside each edge, painted with the brush
            // rather than the pen.
            p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), b);
            p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), b);
            p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), b);
            p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), b);
            Drawn(r.ToQRect());
        }
    }
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    Changing();
    if (QPainter *p = Prepare(NeedPen | NeedBrush)) {
        p->setCompositionMode(penComposition(FPen->Mode()));
        // x3 and y3 give the full width and height of the corner ellipse, while Qt takes radii, so
        // both are halved.
        p->drawRoundedRect(shapeRect(x1, y1, x2, y2, FPen->Width(), FPen->Style() == psInsideFrame), x3 / 2.0,
                           y3 / 2.0, Qt::AbsoluteSize);
        const int w = FPen->Width();
        Drawn(deviceRect(x1, y1, x2, y2).adjusted(-w, -w, w, w));
    }
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Changing();
    if (QPainter *p = Prepare(NeedPen | NeedBrush)) {
        p->setCompositionMode(penComposition(FPen->Mode()));
        p->drawEllipse(shapeRect(x1, y1, x2, y2, FPen->Width(), FPen->Style() == psInsideFrame));
        const int w = FPen->Width();
        Drawn(deviceRect(x1, y1, x2, y2).adjusted(-w, -w, w, w));
    }
    Changed();
}

void TCanvas::Polygon(const QVector<QPoint> &points)
{
    if (points.isEmpty())
        return;
    Changing();
    if (QPainter *p = Prepare(NeedPen | NeedBrush)) {
        p->setCompositionMode(penComposition(FPen->Mode()));
        // Odd-even filling, so areas where the outline crosses itself alternate between filled and
        // unfilled.
        p->drawPolygon(points.constData(), int(points.size()), Qt::OddEvenFill);
        const int w = FPen->Width();
        Drawn(QPolygon(points).boundingRect().adjusted(-w, -w, w, w));
    }
    Changed();
}

void TCanvas::Polyline(const QVector<QPoint> &points)
{
    if (points.size() < 2)
        return;
    Changing();
    if (QPainter *p = Prepare(NeedPen)) {
        p->setCompositionMode(penComposition(FPen->Mode()));
        p->drawPolyline(points.constData(), int(points.size()));
        const int w = FPen->Width();
        Drawn(QPolygon(points).boundingRect().adjusted(-w, -w, w, w));
    }
    // Like LineTo, the pen position ends on the last point.
    FPenPos = points.last();
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Changing();
    if (QPainter *p = Prepare(NeedPen)) {
        const QRect r = shapeRect(x1, y1, x2, y2, FPen->Width(), false);
        // The arc runs counter-clockwise from the ray through (x3,y3) to the ray through (x4,y4).
        // If the end angle is not greater than the start, a full turn is added. Start 90 degrees
        // (1440) and end 0 give a span of -1440 + 5760 = 4320, which is 270 degrees; equal rays
        // give a full circle.
        const int a = radialAngle16(r, x3, y3);
        int span = radialAngle16(r, x4, y4) - a;
        if (span <= 0)
            span += 360 * 16;
        p->setCompositionMode(penComposition(FPen->Mode()));
        p->drawArc(r, a, span);
        Drawn(r.adjusted(-FPen->Width(), -FPen->Width(), FPen->Width(), FPen->Width()));
    }
    Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    Changing();
    if (QPainter *p = Prepare(NeedPen | NeedBrush)) {
        const QRect r = shapeRect(x1, y1, x2, y2, FPen->Width(), false);
        // Same angle rule as Arc; the pie closes with two radii and is filled with the brush.
        const int a = radialAngle16(r, x3, y3);
        int span = radialAngle16(r, x4, y4) - a;
        if (span <= 0)
            span += 360 * 16;
        p->setCompositionMode(penComposition(FPen->Mode()));
        p->drawPie(r, a, span);
        Drawn(r.adjusted(-FPen->Width(), -FPen->Width(), FPen->Width(), FPen->Width()));
    }
    Changed();
}

void TCanvas::DrawFocusRect(const TRect &r)
{
    if (r.IsEmpty())
        return;
    // Inverts the destination along a dotted outline, so drawing the same rectangle twice restores
    // it. It fires no change events, and the zeroed serials make the next Prepare put back the
    // canvas pen and brush.
    if (QPainter *p = Prepare(0)) {
        QPen pen(Qt::black);
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({1, 1});
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
        FPenSerial = FBrushSerial = 0;
        Drawn(r.ToQRect());
    }
}

void TCanvas::Frame3D(TRect &r, TColor topColor, TColor bottomColor, int width)
{
    const TColor oldColor = FPen->Color();
    const int oldWidth = FPen->Width();
    const TPenStyle oldStyle = FPen->Style();
    FPen->SetWidth(1);
    FPen->SetStyle(psSolid);
    // Right and bottom are made inclusive for the corner points, then made exclusive again after
    // the loop. r is returned inset by width pixels on each side.
    --r.Bottom;
    --r.Right;
    while (width-- > 0) {
        QPoint topLeft(r.Left, r.Top), topRight(r.Right, r.Top);
        QPoint bottomLeft(r.Left, r.Bottom), bottomRight(r.Right, r.Bottom);
        FPen->SetColor(topColor);
        Polyline({bottomLeft, topLeft, topRight});
        FPen->SetColor(bottomColor);
        // One-pixel polylines leave out their end point, so the bottom line goes one pixel further
        // left to reach the bottom-left corner.
        bottomLeft.rx() -= 1;
        Polyline({topRight, bottomRight, bottomLeft});
        r.Inflate(-1, -1);
    }
    ++r.Bottom;
    ++r.Right;
    FPen->SetColor(oldColor);
    FPen->SetWidth(oldWidth);
    FPen->SetStyle(oldStyle);
}

void TCanvas::DrawEdge(TRect &r, unsigned edge, unsigned flags)
{
    // Colours of the classic scheme: outer ring light/dark, inner ring light/dark.
    const bool mono = flags & BF_MONO;
    const bool flat = flags & BF_FLAT;
    // Draws one 1-pixel ring on the sides selected in flags and moves each drawn side of r inward
    // by one. Lines go one pixel past their corner because the end point is not drawn.
    auto ring = [&](TColor tl, TColor br) {
        const TColor oldColor = FPen->Color();
        const int oldWidth = FPen->Width();
        FPen->SetWidth(1);
        const int L = r.Left, T = r.Top, R = r.Right - 1, B = r.Bottom - 1;
        FPen->SetColor(tl);
        if (flags & BF_LEFT)
            Polyline({QPoint(L, B), QPoint(L, T - 1)});
        if (flags & BF_TOP)
            Polyline({QPoint(L, T), QPoint(R + 1, T)});
        FPen->SetColor(br);
        if (flags & BF_RIGHT)
            Polyline({QPoint(R, T), QPoint(R, B + 1)});
        if (flags & BF_BOTTOM)
            Polyline({QPoint(L, B), QPoint(R + 1, B)});
        if (flags & BF_LEFT)
            ++r.Left;
        if (flags & BF_TOP)
            ++r.Top;
        if (flags & BF_RIGHT)
            --r.Right;
        if (flags & BF_BOTTOM)
            --r.Bottom;
        FPen->SetColor(oldColor);
        FPen->SetWidth(oldWidth);
    };
    const TRect original = r;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (mono)
            ring(clWindowFrame, clWindowFrame);
        else if (flat)
            ring(clBtnShadow, clBtnShadow);
        else if (edge & BDR_RAISEDOUTER)
            ring(cl3DLight, cl3DDkShadow);
        else
            ring(clBtnShadow, clBtnHighlight);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (mono || flat)
            ring(clBtnFace, clBtnFace);
        else if (edge & BDR_RAISEDINNER)
            ring(clBtnHighlight, clBtnShadow);
        else
            ring(cl3DDkShadow, cl3DLight);
    }
    // Without BF_ADJUST the caller gets back the rectangle it passed in; with it, r is returned
    // inside the drawn rings.
    if (!(flags & BF_ADJUST))
        r = original;
}

// ---------------------------------------------------------------------------------------------
void TCanvas::FillText(const QRect &background, int x, int baselineY, const QString &text)
{
    QPainter *p = Prepare(NeedFont);
    if (!p)
        return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The background is painted only with a solid brush. The text is drawn with a pen in the font
    // colour, and the zeroed pen serial makes the next pen-using call restore the canvas pen.
    if (FBrush->Style() == bsSolid && !background.isEmpty())
        p->fillRect(background, ColorToQColor(FBrush->Color()));
    p->setPen(ColorToQColor(FFont->Color()));
    FPenSerial = 0;
    p->drawText(x, baselineY, text);
}

void TCanvas::TextOut(int x, int y, const QString &text)
{
    Changing();
    const QFontMetrics fm(FFont->Handle());
    const int w = fm.horizontalAdvance(text);
    // y is the top of the text cell; the baseline lies ascent pixels lower, and the pen position
    // moves to the right end of the cell.
    const QRect cell(x, y, w, fm.ascent() + fm.descent());
    FillText(cell, x, y + fm.ascent(), text);
    Drawn(cell);
    FPenPos = QPoint(x + w, y);
    Changed();
}

void TCanvas::TextRect(const TRect &r, int x, int y, const QString &text)
{
    Changing();
    if (QPainter *p = Prepare(NeedFont)) {
        const QFontMetrics fm(FFont->Handle());
        // save and restore keep the extra clip from outlasting this call on the shared painter.
        p->save();
        p->setClipRect(r.ToQRect(), Qt::IntersectClip);
        FillText(r.ToQRect(), x, y + fm.ascent(), text);
        p->restore();
        FPenSerial = 0;
        Drawn(r.ToQRect());
    }
    Changed();
}

int TCanvas::TextWidth(const QString &text)
{
    return QFontMetrics(FFont->Handle()).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString &text)
{
    // The height is the font's ascent plus descent, the same for any text.
    Q_UNUSED(text);
    const QFontMetrics fm(FFont->Handle());
    return fm.ascent() + fm.descent();
}

QSize TCanvas::TextExtent(const QString &text)
{
    return QSize(TextWidth(text), TextHeight(text));
}

// ---------------------------------------------------------------------------------------------
void TCanvas::CopyRect(const TRect &dest, TCanvas *source, const TRect &sourceRect)
{
    if (!source || dest.IsEmpty())
        return;
    source->Handle();
    // Handle brings the source's target up to date first; the source rectangle is turned into
    // device coordinates with the source's origin.
    const QImage *src = source->Surface();
    if (!src || src->isNull())
        return;
    Changing();
    // Copied before drawing, so a source and destination on the same surface read the original
    // pixels even where they overlap.
    const QImage piece = src->copy(sourceRect.ToQRect().normalized().translated(source->FOrigin));
    if (QPainter *p = Prepare(0)) {
        if (FCopyMode == cmBlackness || FCopyMode == cmWhiteness) {
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(dest.ToQRect(), FCopyMode == cmBlackness ? Qt::black : Qt::white);
        } else {
            p->setCompositionMode(copyComposition(FCopyMode));
            p->setRenderHint(QPainter::SmoothPixmapTransform, false);
            // The piece is scaled to dest when the sizes differ, without smoothing, and the
            // composition mode is set back to SourceOver afterwards.
            p->drawImage(dest.ToQRect(), piece);
        }
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        Drawn(dest.ToQRect());
    }
    Changed();
}

void TCanvas::Draw(int x, int y, TGraphic *graphic)
{
    if (graphic && !graphic->Empty())
        graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect &r, TGraphic *graphic)
{
    if (graphic && !graphic->Empty())
        graphic->Draw(this, r);
}

void TCanvas::DrawImage(int x, int y, const QImage &image)
{
    if (image.isNull())
        return;
    Changing();
    if (QPainter *p = Prepare(0)) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(QPoint(x, y), image);
        Drawn(QRect(QPoint(x, y), image.size()));
    }
    Changed();
}

void TCanvas::StretchDrawImage(const TRect &r, const QImage &image, bool smooth)
{
    if (image.isNull() || r.IsEmpty())
        return;
    Changing();
    if (QPainter *p = Prepare(0)) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        // At equal size the image is drawn unscaled; the smooth hint is switched off again
        // afterwards because the painter is shared.
        if (r.Width() == image.width() && r.Height() == image.height())
            p->drawImage(QPoint(r.Left, r.Top), image);
        else
            p->drawImage(r.ToQRect(), image);
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        Drawn(r.ToQRect());
    }
    Changed();
}

// ---------------------------------------------------------------------------------------------
TColor TCanvas::Pixel(int x, int y)
{
    Handle();
    const QImage *surface = Surface();
    const QPoint d = QPoint(x, y) + FOrigin;
    if (!surface || !surface->valid(d))
        return TColor(-1);
    return QRgbToColor(surface->pixel(d));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    Changing();
    if (QPainter *p = Prepare(0)) {
        // Source composition writes the colour as it is, alpha included, instead of blending.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(QRect(x, y, 1, 1), ColorToQColor(color));
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        Drawn(QRect(x, y, 1, 1));
    }
    Changed();
}

QImage TCanvas::ReadPixels(const TRect &r)
{
    Handle();
    const QImage *surface = Surface();
    if (!surface)
        return QImage();
    // The rectangle is in logical coordinates and is copied from the device surface as RGB32.
    return surface->copy(r.ToQRect().translated(FOrigin)).convertToFormat(QImage::Format_RGB32);
}

void TCanvas::WritePixels(int x, int y, const QImage &pixels)
{
    if (pixels.isNull())
        return;
    Changing();
    if (QPainter *p = Prepare(0)) {
        // Replaces the destination pixels, alpha included, rather than blending over them.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->drawImage(QPoint(x, y), pixels);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        Drawn(QRect(QPoint(x, y), pixels.size()));
    }
    Changed();
}

// ---------------------------------------------------------------------------------------------
TRect TCanvas::ClipRect()
{
    Handle();
    QRect dev;
    // Returns the bounding box of the clip, or the whole surface when there is no clip, in logical
    // coordinates.
    if (FHasBaseClip || FHasAppClip)
        dev = EffectiveClip().boundingRect();
    else if (Surface())
        dev = Surface()->rect();
    return TRect(dev.translated(-FOrigin));
}

void TCanvas::IntersectClipRect(const TRect &r)
{
    Handle();
    const QRect dev = r.ToQRect().normalized().translated(FOrigin);
    // The first call replaces the whole-surface default with the rectangle; the base clip still
    // applies through EffectiveClip.
    if (FHasAppClip)
        FAppClip = FAppClip.intersected(dev);
    else
        FAppClip = QRegion(dev);
    FHasAppClip = true;
    ++FStateSerial;
}

void TCanvas::ExcludeClipRect(const TRect &r)
{
    Handle();
    const QRect dev = r.ToQRect().normalized().translated(FOrigin);
    // Subtracting from an empty region would leave nothing, so the application clip starts from
    // the base clip or the whole surface.
    if (!FHasAppClip) {
        FAppClip = FHasBaseClip ? FBaseClip : QRegion(Surface() ? Surface()->rect() : QRect());
        FHasAppClip = true;
    }
    FAppClip = FAppClip.subtracted(dev);
    ++FStateSerial;
}

void TCanvas::SelectClipRegion(const QRegion *logicalRegion)
{
    Handle();
    if (logicalRegion) {
        // A null region removes the application clip; the base clip stays in place.
        FAppClip = logicalRegion->translated(FOrigin);
        FHasAppClip = true;
    } else {
        FAppClip = QRegion();
        FHasAppClip = false;
    }
    ++FStateSerial;
}

bool TCanvas::RectVisible(const TRect &r)
{
    Handle();
    const QRect dev = r.ToQRect().normalized().translated(FOrigin);
    // An empty rectangle is never visible; without a clip the test is against the surface bounds.
    if (dev.isEmpty())
        return false;
    if (FHasBaseClip || FHasAppClip)
        return EffectiveClip().intersects(dev);
    return Surface() ? Surface()->rect().intersects(dev) : false;
}

void TCanvas::MoveOrigin(int dx, int dy)
{
    Handle();
    // The serial bump makes the next Prepare apply the new translation.
    FOrigin += QPoint(dx, dy);
    ++FStateSerial;
}

void TCanvas::SetOrigin(const QPoint &deviceOrigin)
{
    Handle();
    FOrigin = deviceOrigin;
    ++FStateSerial;
}

int TCanvas::SaveState()
{
    Handle();
    // Saves origin, application clip and pen position, but not the base clip, pen, brush or font.
    // The returned number is the 1-based index that RestoreState takes.
    FSaved.append(SavedState{FOrigin, FAppClip, FHasAppClip, FPenPos});
    return int(FSaved.size());
}

void TCanvas::RestoreState(int index)
{
    if (FSaved.isEmpty())
        return;
    // A negative index means the most recent state. That state and every later one are removed:
    // with three saved, index 2 restores the second and leaves one. Indexes out of range are
    // ignored.
    if (index < 0)
        index = int(FSaved.size());
    if (index < 1 || index > FSaved.size())
        return;
    const SavedState s = FSaved.at(index - 1);
    FSaved.resize(index - 1);
    FOrigin = s.origin;
    FAppClip = s.appClip;
    FHasAppClip = s.hasAppClip;
    FPenPos = s.penPos;
    ++FStateSerial;
}
