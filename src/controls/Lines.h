#pragma once
// Lines with arrow heads: the geometry of an arrow head (shared by the line control and the
// rubber line of a dragged control) and TLine, a window-less line across its rectangle.
#include "vcl/Controls.h"

#include <QPoint>

// The triangle of an arrow head whose tip lies at Tip on the segment P1 -> P2. Its width is
// WidthFactor x pen width + 5, its length LengthRate x that width. Unturned, its base lies
// towards larger x from the tip (larger y for a vertical segment); Turned puts it on the other
// side.
struct TArrowHead
{
    QPoint Tip;
    QPoint Corner1;
    QPoint Corner2;
};
TArrowHead ArrowHeadGeometry(const QPoint &P1, const QPoint &P2, const QPoint &Tip, int WidthFactor, int LengthRate,
                             int PenWidth, bool Turned);

// Draws the segment P1 -> P2 with the canvas's pen, then the head filled in the pen colour
// (outlined with pen width 1; the pen width is restored afterwards).
void DrawArrowSegment(TCanvas *Canvas, const QPoint &P1, const QPoint &P2, const QPoint &Tip, int WidthFactor,
                      int LengthRate, bool Turned);

namespace LinesTypes {
Q_NAMESPACE
enum TLineArrow { laNone, laLeft, laRight, laBoth };
Q_ENUM_NS(TLineArrow)
enum TLineDirection { ldLeftRight, ldUpDown, ldTopLeftBottomRight, ldBottomLeftTopRight };
Q_ENUM_NS(TLineDirection)
} // namespace LinesTypes
using LinesTypes::TLineArrow;
using LinesTypes::TLineDirection;
using enum LinesTypes::TLineArrow;
using enum LinesTypes::TLineDirection;

// A line from one side or corner of its rectangle to the opposite one, with arrow heads at the
// start (laLeft), the end (laRight) or both. Writing 0 into a width or factor is ignored.
class TLine : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(short LineWidth READ LineWidth WRITE SetLineWidth)
    Q_CLASSINFO("default:LineWidth", "1")
    Q_PROPERTY(short Thickness READ Thickness WRITE SetThickness)
    Q_CLASSINFO("default:Thickness", "3")
    Q_PROPERTY(short HeadLengthRate READ HeadLengthRate WRITE SetHeadLengthRate)
    Q_CLASSINFO("default:HeadLengthRate", "2")
    Q_PROPERTY(LinesTypes::TLineArrow Arrow READ Arrow WRITE SetArrow)
    Q_PROPERTY(LinesTypes::TLineDirection Direction READ Direction WRITE SetDirection)
    Q_CLASSINFO("default:Direction", "ldLeftRight")
public:
    explicit TLine(TComponent *AOwner = nullptr);

    short LineWidth() const { return FLineWidth; }
    void SetLineWidth(short Value) { SetNonZero(FLineWidth, Value); }
    short Thickness() const { return FThickness; }
    void SetThickness(short Value) { SetNonZero(FThickness, Value); }
    short HeadLengthRate() const { return FHeadLengthRate; }
    void SetHeadLengthRate(short Value) { SetNonZero(FHeadLengthRate, Value); }
    TLineArrow Arrow() const { return FArrow; }
    void SetArrow(TLineArrow Value);
    TLineDirection Direction() const { return FDirection; }
    void SetDirection(TLineDirection Value);

    // Start and end of the line in client coordinates, by Direction.
    QPoint StartPoint() const;
    QPoint EndPoint() const;

protected:
    void Paint() override;

private:
    void SetNonZero(short &Field, short Value);

    short FLineWidth = 1;
    short FThickness = 3;
    short FHeadLengthRate = 2;
    TLineArrow FArrow = laNone;
    TLineDirection FDirection = ldLeftRight;
};
