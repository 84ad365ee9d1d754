/*
 * Computes and draws arrow heads and paints the line control. ArrowHeadGeometry turns the
 * segment's slope and the size factors into a triangle. DrawArrowSegment draws the segment, then
 * fills that triangle, restoring the canvas brush and pen width. TLine takes its end points from
 * Direction and calls DrawArrowSegment once for each head.
 */
#include "controls/Lines.h"

#include <cmath>
#include <numbers>

KIV_REGISTER_CLASSES(TLine)

TArrowHead ArrowHeadGeometry(const QPoint &P1, const QPoint &P2, const QPoint &Tip, int WidthFactor, int LengthRate,
                             int PenWidth, bool Turned)
{
    const double width = double(WidthFactor) * PenWidth + 5;
    const double length = double(LengthRate) * width;
    // atan of the slope only yields angles from -pi/2 to pi/2. That is why the unturned corners
    // point towards larger x, and Turned adds half a turn for the other end.
    double angle = P2.x() == P1.x() ? std::numbers::pi / 2 : std::atan(double(P2.y() - P1.y()) / double(P2.x() - P1.x()));
    if (Turned)
        angle -= std::numbers::pi;
    // This is the distance from the tip to each base corner: half the width across, the full
    // length along. With WidthFactor 3, pen width 1 and LengthRate 2, width is 8, length 16,
    // distance about 16.49 and spread atan(0.25). On a horizontal segment the corners then land at
    // Tip + (16, 4) and Tip + (16, -4).
    const double distance = std::sqrt(width * width / 4 + length * length);
    // A length of 0 would divide by zero; pi/2 puts both corners straight across from the tip
    // instead.
    const double spread = length > 0 ? std::atan(width / length / 2) : std::numbers::pi / 2;
    auto corner = [&](double a) {
        return Tip + QPoint(int(std::lround(distance * std::cos(a))), int(std::lround(distance * std::sin(a))));
    };
    return {Tip, corner(angle + spread), corner(angle - spread)};
}

void DrawArrowSegment(TCanvas *Canvas, const QPoint &P1, const QPoint &P2, const QPoint &Tip, int WidthFactor,
                      int LengthRate, bool Turned)
{
    TPen *pen = Canvas->Pen();
    Canvas->MoveTo(P1.x(), P1.y());
    Canvas->LineTo(P2.x(), P2.y());
    const int penWidth = pen->Width();
    const TArrowHead head = ArrowHeadGeometry(P1, P2, Tip, WidthFactor, LengthRate, penWidth, Turned);
    TBrush *brush = Canvas->Brush();
    const TColor brushColor = brush->Color();
    const TBrushStyle brushStyle = brush->Style();
    // The head is outlined with a 1-pixel pen, so a thick line does not enlarge it. The caller's
    // brush colour and style are put back after the polygon.
    brush->SetColor(pen->Color());
    brush->SetStyle(bsSolid);
    pen->SetWidth(1);
    Canvas->Polygon({head.Tip, head.Corner1, head.Corner2});
    pen->SetWidth(penWidth);
    brush->SetColor(brushColor);
    brush->SetStyle(brushStyle);
}

// ---------------------------------------------------------------------------------------------
TLine::TLine(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetColor(clBlack);
    // Keeps the position and gives a new line a 100 x 60 rectangle.
    SetBounds(Left(), Top(), 100, 60);
}

void TLine::SetNonZero(short &Field, short Value)
{
    // An unchanged value returns before Invalidate, so it causes no repaint.
    if (Value == 0 || Value == Field)
        return;
    Field = Value;
    Invalidate();
}

void TLine::SetArrow(TLineArrow Value)
{
    if (Value != FArrow) {
        FArrow = Value;
        Invalidate();
    }
}

void TLine::SetDirection(TLineDirection Value)
{
    if (Value != FDirection) {
        FDirection = Value;
        Invalidate();
    }
}

QPoint TLine::StartPoint() const
{
    switch (FDirection) {
    case ldUpDown: return {Width() / 2, 0};
    case ldTopLeftBottomRight: return {0, 0};
    case ldBottomLeftTopRight: return {0, Height()};
    case ldLeftRight: break;
    }
    // ldLeftRight breaks out of the switch to this horizontal line through the middle, as does any
    // value the switch does not name.
    return {0, Height() / 2};
}

QPoint TLine::EndPoint() const
{
    switch (FDirection) {
    case ldUpDown: return {Width() / 2, Height()};
    case ldTopLeftBottomRight: return {Width(), Height()};
    case ldBottomLeftTopRight: return {Width(), 0};
    case ldLeftRight: break;
    }
    return {Width(), Height() / 2};
}

void TLine::Paint()
{
    TCanvas *canvas = Canvas();
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetMode(pmCopy);
    canvas->Pen()->SetWidth(FLineWidth);
    canvas->Pen()->SetColor(Color());
    const QPoint start = StartPoint(), end = EndPoint();
    // For laBoth the segment is drawn twice, once with each head. laRight draws only through the
    // second call, and laNone draws the plain line alone.
    if (FArrow == laLeft || FArrow == laBoth)
        DrawArrowSegment(canvas, start, end, start, FThickness, FHeadLengthRate, false);
    else if (FArrow == laNone) {
        canvas->MoveTo(start.x(), start.y());
        canvas->LineTo(end.x(), end.y());
    }
    if (FArrow == laRight || FArrow == laBoth)
        DrawArrowSegment(canvas, start, end, end, FThickness, FHeadLengthRate, true);
}
