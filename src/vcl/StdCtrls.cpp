/*
 * Draws a text label without a native widget. Paint fills the background unless the label is
 * transparent, then draws the caption through DoDrawText. With AutoSize on, AdjustBounds measures
 * the same text with DT_CALCRECT and resizes the label to fit. Setters that change the text's
 * extent call AdjustBounds, and those that only change its look just repaint.
 */
#include "StdCtrls.h"

TCustomLabel::TCustomLabel(TComponent *AOwner) : TGraphicControl(AOwner)
{
    FControlStyle |= csOpaque | csReplicatable;
    SetBounds(0, 0, 65, 17);
    // AutoSize is turned on only after the default bounds are set.
    FAutoSize = true;
}

void TCustomLabel::SetAlignment(TAlignment v)
{
    if (FAlignment != v) {
        FAlignment = v;
        Invalidate();
    }
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition v)
{
    if (FEllipsisPosition != v) {
        FEllipsisPosition = v;
        Invalidate();
    }
}

void TCustomLabel::SetLayout(TTextLayout v)
{
    if (FLayout != v) {
        FLayout = v;
        Invalidate();
    }
}

void TCustomLabel::SetShowAccelChar(bool v)
{
    if (FShowAccelChar != v) {
        FShowAccelChar = v;
        AdjustBounds();
        Invalidate();
    }
}

void TCustomLabel::SetTransparent(bool v)
{
    if (Transparent() != v) {
        // Transparent means the absence of csOpaque, so this flag is the only state kept.
        if (v)
            FControlStyle &= ~TControlStyle(csOpaque);
        else
            FControlStyle |= csOpaque;
        Invalidate();
    }
}

void TCustomLabel::SetWordWrap(bool v)
{
    if (FWordWrap != v) {
        FWordWrap = v;
        AdjustBounds();
        Invalidate();
    }
}

void TCustomLabel::SetAutoSize(bool value)
{
    if (FAutoSize != value) {
        FAutoSize = value;
        AdjustBounds();
    }
}

void TCustomLabel::Loaded()
{
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TCustomLabel::TextChanged()
{
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::FontChanged()
{
    TGraphicControl::FontChanged();
    AdjustBounds();
}

// One surface measures the texts of all labels (each measurement sets its font first): a
// surface of its own for every label that sizes itself cost more memory than the label.
TCanvas *TCustomLabel::MeasureCanvas()
{
    // Created once and never freed; a 1×1 surface is enough because only measuring happens on it.
    static TBitmap *const measure = new TBitmap(1, 1);
    return measure->Canvas();
}

void TCustomLabel::DoDrawText(TRect &r, unsigned flags)
{
    QString text = Caption();
    const bool calc = flags & DT_CALCRECT;
    TCanvas *c = calc ? MeasureCanvas() : Canvas();
    // An empty caption, or a lone "&" that draws nothing, is measured as one space, so an
    // auto-sized label keeps one line's height.
    if (calc && (text.isEmpty() || (FShowAccelChar && text == QStringLiteral("&"))))
        text += QLatin1Char(' ');
    if (!FShowAccelChar)
        flags |= DT_NOPREFIX;
    switch (FEllipsisPosition) {
    case epPathEllipsis: flags |= DT_PATH_ELLIPSIS; break;
    case epEndEllipsis: flags |= DT_END_ELLIPSIS; break;
    case epWordEllipsis: flags |= DT_WORD_ELLIPSIS; break;
    default: break;
    }
    c->SetFont(Font());
    // A disabled label is drawn twice: a highlight copy one pixel down and right, then the shadow
    // on top. r is moved back so the caller gets it unchanged.
    if (!Enabled() && !calc) {
        r.Offset(1, 1);
        c->Font()->SetColor(clBtnHighlight);
        c->DrawText(text, r, flags);
        r.Offset(-1, -1);
        c->Font()->SetColor(clBtnShadow);
        c->DrawText(text, r, flags);
    } else {
        c->DrawText(text, r, flags);
    }
}

void TCustomLabel::Paint()
{
    TCanvas *c = Canvas();
    if (!Transparent()) {
        c->Brush()->SetColor(Color());
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(ClientRect());
    }
    c->Brush()->SetStyle(bsClear);
    TRect r = ClientRect();
    unsigned style = DT_EXPANDTABS | (FWordWrap ? unsigned(DT_WORDBREAK) : 0u);
    if (FAlignment == taCenter)
        style |= DT_CENTER;
    else if (FAlignment == taRightJustify)
        style |= DT_RIGHT;
    if (FLayout != tlTop) {
        TRect calc = r;
        DoDrawText(calc, style | DT_CALCRECT);
        // A label 40 high whose text measures 16 shifts by 24 for bottom and by 12 for center.
        const int dy = FLayout == tlBottom ? Height() - calc.Bottom : (Height() - calc.Bottom) / 2;
        r.Offset(0, dy);
    }
    DoDrawText(r, style);
}

void TCustomLabel::AdjustBounds()
{
    // Skipped while the form is being read, since Loaded measures once all properties are set.
    if (ComponentState().testFlag(csReading) || ComponentState().testFlag(csLoading) || !FAutoSize)
        return;
    TRect r = ClientRect();
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? unsigned(DT_WORDBREAK) : 0u));
    int x = Left();
    if (FAlignment == taRightJustify)
        x += Width() - r.Right;
    SetBounds(x, Top(), r.Right, r.Bottom);
}

KIV_REGISTER_CLASSES(TLabel)

#include "moc_StdCtrls.cpp"

TAccessibleInfo TCustomLabel::AccessibleInfo() const
{
    TAccessibleInfo info;
    info.Role = QAccessible::StaticText;
    info.Name = Caption();
    // "&&" shows one ampersand; a single one marks the accelerator and is not read.
    if (ShowAccelChar())
        info.Name.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    return info;
}
