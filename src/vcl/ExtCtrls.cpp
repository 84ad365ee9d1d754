/*
 * Implements the panel, paint box, shape, bevel and timer components. Their setters store a new
 * value and call Invalidate only when it differs, and each Paint draws from the stored fields. A
 * panel's single border comes from NonClientInset and PaintNonClient, while its bevels shrink the
 * client area in AdjustClientRect and are drawn in Paint. The timer wraps a QTimer, and
 * UpdateTimer decides after every change whether it runs. The final macro registers the classes.
 */
#include "ExtCtrls.h"

namespace {

// Lowered puts the shadow colour on the top and left and the highlight on the bottom and right;
// any other cut swaps them.
void bevelColors(TBevelCut bevel, TColor &top, TColor &bottom)
{
    top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
}

} // namespace

// ---------------------------------------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent *AOwner) : TCustomControl(AOwner)
{
    FControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks
        | csReplicatable;
    SetBounds(0, 0, 185, 41);
    FBevelInner = bvNone;
    FBevelOuter = bvRaised;
    SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment v)
{
    if (FAlignment != v) {
        FAlignment = v;
        Invalidate();
    }
}

void TCustomPanel::SetBorderStyle(TFormBorderStyle v)
{
    if (FBorderStyle != v) {
        // The whole control rectangle, border included, is invalidated before the change. Realign
        // then lays the children out again, because NonClientInset depends on the style.
        InvalidateRect(TRect(0, 0, Width(), Height()));
        FBorderStyle = v;
        NoteControlLayoutChanged();
        Realign();
        Invalidate();
    }
}

void TCustomPanel::SetShowCaption(bool v)
{
    if (FShowCaption != v) {
        FShowCaption = v;
        Invalidate();
    }
}

void TCustomPanel::SetVerticalAlignment(TVerticalAlignment v)
{
    if (FVerticalAlignment != v) {
        FVerticalAlignment = v;
        Invalidate();
    }
}

void TCustomPanel::TextChanged()
{
    Invalidate();
}

int TCustomPanel::NonClientInset() const
{
    if (FBorderStyle != bsSingle)
        return 0;
    // Matches PaintNonClient: a sunken edge inside, or a one-pixel FrameRect.
    return Ctl3D() ? 2 : 1; // sunken client edge, or a plain one-pixel border
}

void TCustomPanel::PaintNonClient(HDC DC)
{
    TRect r(0, 0, Width(), Height());
    if (Ctl3D()) {
        DC->DrawEdge(r, EDGE_SUNKEN, BF_RECT);
    } else {
        DC->Brush()->SetColor(clWindowFrame);
        DC->FrameRect(r);
    }
}

void TCustomPanel::AdjustClientRect(TRect &Rect) const
{
    TCustomControl::AdjustClientRect(Rect);
    // Each bevel that is not bvNone takes FBevelWidth from every side, e.g. both bevels with width
    // 2 shrink the rectangle by 4 on each side.
    int bevel = 0;
    if (FBevelOuter != bvNone)
        bevel += FBevelWidth;
    if (FBevelInner != bvNone)
        bevel += FBevelWidth;
    Rect.Inflate(-bevel, -bevel);
}

void TCustomPanel::Paint()
{
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    TColor top, bottom;
    // Drawn in order on r: the outer bevel, a frame of FBorderWidth in the panel colour, the inner
    // bevel, then the fill.
    if (FBevelOuter != bvNone) {
        bevelColors(FBevelOuter, top, bottom);
        c->Frame3D(r, top, bottom, FBevelWidth);
    }
    c->Frame3D(r, Color(), Color(), FBorderWidth);
    if (FBevelInner != bvNone) {
        bevelColors(FBevelInner, top, bottom);
        c->Frame3D(r, top, bottom, FBevelWidth);
    }
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    if (!FShowCaption || Caption().isEmpty())
        return;
    c->Brush()->SetStyle(bsClear);
    c->SetFont(Font());
    // The height of "W" serves as the caption's line height for vertical placement.
    const int fontHeight = c->TextHeight(QStringLiteral("W"));
    if (FVerticalAlignment == taVerticalCenter) {
        // Example: a client rectangle of 0..41 and a fontHeight of 15 give Top 13 and Bottom 28.
        r.Top = (r.Bottom + r.Top - fontHeight) / 2;
        r.Bottom = r.Top + fontHeight;
    } else if (FVerticalAlignment == taAlignBottom) {
        r.Top = r.Bottom - fontHeight;
    }
    unsigned flags = DT_EXPANDTABS | DT_SINGLELINE;
    if (FAlignment == taCenter)
        flags |= DT_CENTER;
    else if (FAlignment == taRightJustify)
        flags |= DT_RIGHT;
    // DT_VCENTER is always added. For the other alignment, r keeps its full height, so the caption
    // is centred within it.
    c->DrawText(Caption(), r, flags | DT_VCENTER);
}

// ---------------------------------------------------------------------------------------------
TPaintBox::TPaintBox(TComponent *AOwner) : TGraphicControl(AOwner)
{
    FControlStyle |= csReplicatable;
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetColor(Color());
    FOnPaint(this);
}

// ---------------------------------------------------------------------------------------------
TShape::TShape(TComponent *AOwner) : TGraphicControl(AOwner), FBrush(new TBrush(this)), FPen(new TPen(this))
{
    FControlStyle |= csReplicatable;
    SetBounds(0, 0, 65, 65);
    // Any change to the brush or pen repaints the shape.
    FBrush->OnChange = [this](TObject *) { Invalidate(); };
    FPen->OnChange = [this](TObject *) { Invalidate(); };
}

void TShape::SetShape(TShapeType v)
{
    if (FShape != v) {
        FShape = v;
        Invalidate();
    }
}

void TShape::Paint()
{
    TCanvas *c = Canvas();
    c->SetPen(FPen);
    c->SetBrush(FBrush);
    DrawShape(c);
}

void TShape::DrawShape(TCanvas *c)
{
    const int pw = c->Pen()->Width();
    int x = pw / 2, y = x;
    // Inset by half the pen width so the stroke stays inside the control: Width 65 with pw 3 gives
    // x 1 and w 63. A zero-width pen shrinks by one more.
    int w = Width() - pw + 1, h = Height() - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    const int s = std::min(w, h);
    // Square, rounded square and circle use a centred square of side s, the smaller of w and h.
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    switch (FShape) {
    case stRectangle:
    case stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    // The corner size is a quarter of s, e.g. 16 for s 65.
    case stRoundSquare: c->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case stEllipse:
    case stCircle: c->Ellipse(x, y, x + w, y + h); break;
    }
}

// ---------------------------------------------------------------------------------------------
TBevel::TBevel(TComponent *AOwner) : TGraphicControl(AOwner)
{
    FControlStyle |= csReplicatable;
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v)
{
    if (FShape != v) {
        FShape = v;
        Invalidate();
    }
}

void TBevel::SetStyle(TBevelStyle v)
{
    if (FStyle != v) {
        FStyle = v;
        Invalidate();
    }
}

void TBevel::Paint()
{
    TCanvas *c = Canvas();
    TColor color1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor color2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    auto bevelRect = [&](const TRect &r) {
        c->Pen()->SetColor(color1);
        c->Polyline({QPoint(r.Left, r.Bottom), QPoint(r.Left, r.Top), QPoint(r.Right, r.Top)});
        c->Pen()->SetColor(color2);
        c->Polyline({QPoint(r.Right, r.Top), QPoint(r.Right, r.Bottom), QPoint(r.Left, r.Bottom)});
    };
    auto bevelLine = [&](TColor color, int x1, int y1, int x2, int y2) {
        c->Pen()->SetColor(color);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    const int w = Width(), h = Height();
    switch (FShape) {
    case bsBox: bevelRect(TRect(0, 0, w - 1, h - 1)); break;
    case bsFrame: {
        // Draws the inner rectangle, offset by one, all in color2, then the outer one all in the
        // original color1, giving an etched frame.
        const TColor temp = color1;
        color1 = color2;
        bevelRect(TRect(1, 1, w - 1, h - 1));
        color2 = temp;
        color1 = temp;
        bevelRect(TRect(0, 0, w - 2, h - 2));
        break;
    }
    case bsTopLine:
        // Each line style is two adjacent one-pixel lines, color1 first and color2 next to it, one
        // pixel further along.
        bevelLine(color1, 0, 0, w, 0);
        bevelLine(color2, 0, 1, w, 1);
        break;
    case bsBottomLine:
        bevelLine(color1, 0, h - 2, w, h - 2);
        bevelLine(color2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        bevelLine(color1, 0, 0, 0, h);
        bevelLine(color2, 1, 0, 1, h);
        break;
    case bsRightLine:
        bevelLine(color1, w - 2, 0, w - 2, h);
        bevelLine(color2, w - 1, 0, w - 1, h);
        break;
    case bsSpacer: break;
    }
}

// ---------------------------------------------------------------------------------------------
TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner)
{
    connect(&FTimer, &QTimer::timeout, this, [this] {
        try {
            Timer();
        } catch (...) {
            HandleMessageException(this);
        }
    });
    UpdateTimer();
}

void TTimer::SetEnabled(bool value)
{
    if (FEnabled != value) {
        FEnabled = value;
        UpdateTimer();
    }
}

void TTimer::SetInterval(int value)
{
    if (FInterval != value) {
        FInterval = value;
        UpdateTimer();
    }
}

void TTimer::Loaded()
{
    // Setters called during streaming did not start the timer, so it is rechecked once loading has
    // finished.
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // Stopping first means an interval change restarts the countdown with the new interval.
    FTimer.stop();
    // Runs only when enabled with a positive interval, and never while loading or designing.
    if (FEnabled && FInterval > 0 && !ComponentState().testFlag(csLoading) && !ComponentState().testFlag(csDesigning))
        FTimer.start(FInterval);
}

void TTimer::Timer()
{
    FOnTimer(this);
}

KIV_REGISTER_CLASSES(TPanel, TPaintBox, TShape, TBevel, TTimer)

#include "moc_ExtCtrls.cpp"
