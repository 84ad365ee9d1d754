/*
 * Implements the style items and the drawer that runs them. A drawer is a list of items, each
 * tagged with a state (Style). Drawing a state runs that state's items in list order on one canvas
 * and one rectangle, so an earlier resize item moves later ones. Pixel items read and write the
 * canvas surface inside the area onSurface returns. Draw falls back to the group's first state or
 * to state 0 when a state has no items.
 */
#include "controls/StyleDrawer.h"

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/GraphicsColors.h"

#include <QHash>

KIV_REGISTER_CLASSES(TStylePicture, TStyleColorize, TStyleResize, TStyleFill, TStyle3DEffect, TStyleRunStyle,
                     TStyleText)

namespace {

// TColor is 0x00BBGGRR, QImage pixels 0xAARRGGBB.
QRgb toRgb(TColor color)
{
    // ColorToRGB resolves the colour first, then red is taken from the low byte and blue from the
    // third; TColor 0x00FF0000 becomes qRgb(0, 0, 255).
    const quint32 c = quint32(ColorToRGB(color));
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor fromRgb(QRgb rgb)
{
    // The alpha channel is dropped.
    return TColor(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// The part of Rect that lies on the canvas's surface, in logical coordinates.
TRect onSurface(TCanvas *Canvas, const TRect &Rect)
{
    Canvas->Handle();
    const QImage *surface = Canvas->Surface();
    if (!surface)
        return TRect();
    // The surface is shifted by minus the canvas origin to get logical coordinates. QRect's right
    // and bottom are inclusive, hence the +1: an area at x 5 with width 10 has right() 14 and
    // becomes Right 15.
    const QRect area = Rect.ToQRect() & surface->rect().translated(-Canvas->Origin());
    return area.isEmpty() ? TRect() : TRect(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
}

void fillPixels(TCanvas *Canvas, int Left, int Top, int Right, int Bottom, TColor Color)
{
    // Rectangles that are empty or inverted draw nothing. Otherwise the canvas brush is left solid
    // in Color afterwards.
    if (Right <= Left || Bottom <= Top)
        return;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->FillRect(TRect(Left, Top, Right, Bottom));
}

// A one-pixel edge: left and top in TopLeft, right and bottom in BottomRight; the corners
// at the top right and bottom left belong to the right and the left edge.
void edge(TCanvas *Canvas, const TRect &R, TColor TopLeft, TColor BottomRight)
{
    fillPixels(Canvas, R.Left, R.Top, R.Right - 1, R.Top + 1, TopLeft);
    fillPixels(Canvas, R.Left, R.Top + 1, R.Left + 1, R.Bottom, TopLeft);
    fillPixels(Canvas, R.Right - 1, R.Top, R.Right, R.Bottom, BottomRight);
    fillPixels(Canvas, R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom, BottomRight);
}

} // namespace

bool RgbMatch(QRgb a, QRgb b)
{
    // Each of red, green and blue may differ by up to 2; alpha is not compared.
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

// ---------------------------------------------------------------------------------------------
TControlStyleItem::TControlStyleItem(QObject *parent) : TPersistent(parent) {}

void TControlStyleItem::Draw(TCanvas *, TRect &) {}

bool TControlStyleItem::GetAutoSize(int &, int &)
{
    return false;
}

TColor TControlStyleItem::GetBackColor(TCanvas *Canvas, const TRect &Rect)
{
    if (!Canvas || Rect.IsEmpty())
        return clStyleBackColor;
    // Samples a strip at most 10 pixels wide along the right edge of Rect; a narrower Rect is
    // sampled whole.
    const TRect area = onSurface(Canvas, TRect(qMax(Rect.Left, Rect.Right - 10), Rect.Top, Rect.Right, Rect.Bottom));
    if (area.IsEmpty())
        return clStyleBackColor;
    const QImage pixels = Canvas->ReadPixels(area);
    constexpr int MaxColors = 100;
    QList<QRgb> colors;
    QList<int> counts;
    for (int x = 0; x < pixels.width(); ++x)
        for (int y = 0; y < pixels.height(); ++y) {
            // Alpha is forced opaque, so pixels are counted by colour alone. Only the first 100
            // distinct colours are counted, and later new ones are ignored. On a tie, the colour
            // found first wins, scanning column by column.
            const QRgb pixel = pixels.pixel(x, y) | 0xFF000000u;
            const qsizetype index = colors.indexOf(pixel);
            if (index >= 0) {
                ++counts[index];
            } else if (colors.size() < MaxColors) {
                colors.append(pixel);
                counts.append(1);
            }
        }
    qsizetype best = 0;
    for (qsizetype i = 1; i < counts.size(); ++i)
        if (counts.at(i) > counts.at(best))
            best = i;
    // clStyleBackColor is the result when no colour was found, which TStyleColorize tests for.
    return colors.isEmpty() ? clStyleBackColor : fromRgb(colors.at(best));
}

int TControlStyleItem::Index() const
{
    return FDrawer ? FDrawer->IndexOf(this) : -1;
}

void TControlStyleItem::SetIndex(int Value)
{
    const int current = Index();
    // Moves only when the item is in a drawer and the new index is within the list; any other
    // write is ignored.
    if (current >= 0 && Value != current && Value >= 0 && Value < FDrawer->Count())
        FDrawer->Move(current, Value);
}

// ---------------------------------------------------------------------------------------------
TStylePicture::TStylePicture(QObject *parent) : TControlStyleItem(parent), FPicture(new TTopPicture(this)) {}

void TStylePicture::Draw(TCanvas *Canvas, TRect &Rect)
{
    FPicture->Draw(Canvas, Rect);
}

bool TStylePicture::GetAutoSize(int &Width, int &Height)
{
    if (!FPicture->Graphic() || FPicture->Graphic()->Empty())
        return false;
    Width = FPicture->Width();
    Height = FPicture->Height();
    return true;
}

void TStyleRunStyle::Draw(TCanvas *Canvas, TRect &Rect)
{
    // Draws another state of the same drawer into the same rectangle. Its own state is skipped
    // here, and longer cycles are stopped by DrawState.
    if (FRunStyle != Style() && Parent())
        Parent()->DrawState(Canvas, Rect, FRunStyle);
}

void TStyleColorize::Draw(TCanvas *Canvas, TRect &Rect)
{
    const TRect area = onSurface(Canvas, Rect);
    if (area.IsEmpty())
        return;
    // A from-colour of clStyleBackColor means the dominant colour at the right edge. When none is
    // found, nothing is recoloured.
    const TColor from = FFromColor == clStyleBackColor ? GetBackColor(Canvas, Rect) : FFromColor;
    if (from == clStyleBackColor)
        return;
    const QRgb fromRgb = toRgb(from);
    const QRgb to = toRgb(FToColor);
    QImage pixels = Canvas->ReadPixels(area);
    bool changed = false;
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (RgbMatch(line[x], fromRgb)) {
                line[x] = to;
                changed = true;
            }
    }
    // Pixels matching within the tolerance become the target colour; the image is written back
    // only when at least one changed.
    if (changed)
        Canvas->WritePixels(area.Left, area.Top, pixels);
}

TStyleResize::TStyleResize(QObject *parent)
    : TControlStyleItem(parent), FRect(new TPersistentRect(1, 1, -1, -1, this))
{
}

void TStyleResize::Draw(TCanvas *, TRect &Rect)
{
    // In relative mode each value is added to its edge, so the defaults 1, 1, -1, -1 turn (0, 0,
    // 100, 50) into (1, 1, 99, 49). Otherwise each value replaces its edge, and -1 keeps it. Rect
    // is a reference, so later items of the same state draw into the changed rectangle.
    int *edges[4] = {&Rect.Left, &Rect.Top, &Rect.Right, &Rect.Bottom};
    for (int i = 0; i < 4; ++i) {
        const int value = FRect->Value(i);
        if (FRelative)
            *edges[i] += value;
        else if (value != -1)
            *edges[i] = value;
    }
}

TStyleFill::TStyleFill(QObject *parent) : TControlStyleItem(parent), FBrush(new TBrush(this)), FPen(new TPen(this)) {}

void TStyleFill::Draw(TCanvas *Canvas, TRect &Rect)
{
    Canvas->Brush()->Assign(FBrush);
    Canvas->Pen()->Assign(FPen);
    Canvas->Rectangle(Rect);
}

void TStyle3DEffect::Draw(TCanvas *Canvas, TRect &Rect)
{
    const TRect r = Rect;
    if (r.IsEmpty())
        return;
    // Raised means a light top-left and a dark bottom-right edge. Pressed draws a silver frame
    // just inside the edge and copies the inner pixels one pixel right and down. It then draws the
    // edge with the colours swapped.
    if (!FDown) {
        edge(Canvas, r, clBtnHighlight, clBtnShadow);
        return;
    }
    const TRect inner(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    if (!inner.IsEmpty()) {
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(clSilver);
        Canvas->FrameRect(inner);
        const TRect source = onSurface(Canvas, inner);
        if (!source.IsEmpty())
            Canvas->WritePixels(source.Left + 1, source.Top + 1, Canvas->ReadPixels(source));
    }
    edge(Canvas, r, clBtnShadow, clBtnHighlight);
}

TStyleText::TStyleText(QObject *parent) : TControlStyleItem(parent), FFont(new TFont(this)) {}

void TStyleText::Draw(TCanvas *Canvas, TRect &Rect)
{
    // With UseCaption and a parent, the parent's Caption replaces the item's own text.
    const QString text = FUseCaption && Parent() ? Parent()->Caption() : FText;
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Font()->Assign(FFont);
    unsigned format = DT_EXPANDTABS | (FHorzAlign == halCenter ? DT_CENTER : FHorzAlign == halRight ? DT_RIGHT : DT_LEFT);
    if (FWordWrap)
        format |= DT_WORDBREAK;
    TRect r = Rect;
    if (FVertAlign != valTop) {
        TRect measured = r;
        // DT_CALCRECT measures into a copy without drawing. The free space moves the top by half
        // for middle and by all of it for bottom. A rectangle 40 high with text 16 high moves the
        // top by 12 or 24; text taller than the rectangle moves up.
        const int textHeight = Canvas->DrawText(text, measured, format | DT_CALCRECT);
        const int space = r.Height() - textHeight;
        r.Top += FVertAlign == valMiddle ? space / 2 : space;
    }
    Canvas->DrawText(text, r, format);
}

// ---------------------------------------------------------------------------------------------
TControlStyleDrawer::TControlStyleDrawer(QObject *parent) : TPersistentList(parent) {}

TControlStyleDrawer::TControlStyleDrawer(TControl *OwnerControl)
    : TPersistentList(OwnerControl), FOwnerControl(OwnerControl)
{
}

TPersistent *TControlStyleDrawer::GetOwner() const
{
    // Null for a drawer made with the QObject constructor.
    return FOwnerControl;
}

TControlStyleItem *TControlStyleDrawer::StyleItems(int Index) const
{
    return qobject_cast<TControlStyleItem *>(Items(Index));
}

void TControlStyleDrawer::Remove(TControlStyleItem *Item)
{
    const int index = IndexOf(Item);
    if (index >= 0)
        Delete(index);
}

int TControlStyleDrawer::StyleItemCount(int State) const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        if (TControlStyleItem *item = StyleItems(i); item && item->Style() == State)
            ++count;
    return count;
}

void TControlStyleDrawer::AddItem(TPersistent *Item)
{
    if (auto *item = qobject_cast<TControlStyleItem *>(Item))
        item->FDrawer = this;
    TPersistentList::AddItem(Item);
}

const QStringList &TControlStyleDrawer::DefaultStateTable()
{
    // Eight states in two groups of four, the second group starting at index 4. Draw relies on
    // this grouping unless SetStateTable installed a table.
    static const QStringList table = {
        QStringLiteral("Normal"),          QStringLiteral("Gedrückt"),          QStringLiteral("Maus über"),
        QStringLiteral("Inaktiv"),         QStringLiteral("Markiert-Normal"),   QStringLiteral("Markiert-Gedrückt"),
        QStringLiteral("Markiert-Maus über"), QStringLiteral("Markiert-Inaktiv")};
    return table;
}

void TControlStyleDrawer::SetStateTable(const QStringList &Table)
{
    FStateTable = Table;
    // With its own table, Draw falls back from a state straight to state 0.
    FOwnTable = true;
}

bool TControlStyleDrawer::DrawState(TCanvas *Canvas, TRect &Rect, int State)
{
    // FDrawing holds the states being drawn at the moment. A state that comes back through
    // run-style items is refused, and true is returned so Draw looks no further.
    if (FDrawing.contains(State)) {
        // Once per drawer: the same recursion comes back at every paint.
        if (!FRecursionReported) {
            FRecursionReported = true;
            MessageDlg(QStringLiteral("Rekursiver Aufruf beim Zeichnen der Darstellung!"), mtError, mbOK);
        }
        return true;
    }
    FDrawing.insert(State);
    bool drawn = false;
    // The state leaves FDrawing even when an item throws, so a later paint can draw it again.
    try {
        for (int i = 0; i < Count(); ++i) {
            TControlStyleItem *item = StyleItems(i);
            if (!item || item->Style() != State)
                continue;
            item->Draw(Canvas, Rect);
            // Any item of the state counts, even one that paints nothing, so Draw only falls back
            // for states without items.
            drawn = true;
        }
    } catch (...) {
        FDrawing.remove(State);
        throw;
    }
    FDrawing.remove(State);
    return drawn;
}

void TControlStyleDrawer::Draw(TCanvas *Canvas, const TRect &Rect, int State)
{
    if (!Canvas)
        return;
    // The one copy r is shared by the fallback attempts; a state that drew nothing has left it
    // unchanged.
    TRect r = Rect;
    if (DrawState(Canvas, r, State))
        return;
    if (!FOwnTable) {
        // State 6 tries 6, then 4, then 0. State 4 tries 4 and then 0. State 2 tries 2 and then 0,
        // which is its group start, and tries 0 only once.
        const int groupNormal = State / 4 * 4;
        if (groupNormal != State && DrawState(Canvas, r, groupNormal))
            return;
        if (groupNormal != 0)
            DrawState(Canvas, r, 0);
    } else if (State != 0) {
        DrawState(Canvas, r, 0);
    }
}

bool TControlStyleDrawer::GetAutoSize(int &Width, int &Height)
{
    bool found = false;
    for (int i = 0; i < Count(); ++i) {
        TControlStyleItem *item = StyleItems(i);
        int w = 0, h = 0;
        if (!item || !item->GetAutoSize(w, h))
            continue;
        // Takes the largest width and the largest height separately, so they may come from
        // different items, and does so across all states.
        if (!found) {
            Width = w;
            Height = h;
            found = true;
        } else {
            Width = qMax(Width, w);
            Height = qMax(Height, h);
        }
    }
    return found;
}
