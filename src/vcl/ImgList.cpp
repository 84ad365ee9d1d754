/*
 * Keeps a list of same-sized pictures and draws them by index. Each entry is an RGB32 colour image
 * with an optional Alpha8 mask. Every Add variant turns its input into a colour picture plus a
 * mask and hands both to addEntries. The mask comes from a mask bitmap, a key colour or the
 * graphic's own alpha. addEntries cuts the picture into entries of the list's size. ImageAt
 * combines an entry with its mask, Masked and BkColor into the picture to show, and Draw greys
 * that picture when disabled. Each change that actually happens to the entries, size, Masked,
 * BkColor or DrawingStyle calls Change. SetSize drops all entries, so the size has to be set
 * before adding.
 */
#include "ImgList.h"

#include "Icon.h"

#include <QPainter>

TCustomImageList::TCustomImageList(TComponent *AOwner) : TComponent(AOwner) {}

void TCustomImageList::Change()
{
    FOnChange(this);
}

void TCustomImageList::SetWidth(int value)
{
    SetSize(value, FHeight);
}

void TCustomImageList::SetHeight(int value)
{
    SetSize(FWidth, value);
}

// Sizes below 1 become 1, so the division by FWidth in addEntries never sees zero. Only a real
// change clears the entries, because old entries would have the wrong size; SetWidth(0) on a
// 1-wide list does nothing.
void TCustomImageList::SetSize(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == FWidth && height == FHeight)
        return;
    FWidth = width;
    FHeight = height;
    FImages.clear();
    Change();
}

void TCustomImageList::SetMasked(bool value)
{
    if (FMasked != value) {
        FMasked = value;
        Change();
    }
}

void TCustomImageList::SetBkColor(TColor value)
{
    if (FBkColor != value) {
        FBkColor = value;
        Change();
    }
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle value)
{
    if (FDrawingStyle != value) {
        FDrawingStyle = value;
        Change();
    }
}

// Returns the Count before adding, which is the index the first new entry gets.
int TCustomImageList::addEntries(const QImage &image, const QImage &mask)
{
    if (image.isNull())
        return -1;
    // Pieces of the list's width; a narrower or lower picture is placed at the top left.
    const int pieces = std::max(1, image.width() / FWidth);
    const int first = Count();
    // A 48×16 picture in a 16×16 list gives three entries from columns 0–15, 16–31 and 32–47. A
    // 40-wide one gives two and leaves columns 32–39 out. Rows below FHeight are never used.
    for (int i = 0; i < pieces; ++i) {
        Entry entry;
        entry.image = QImage(FWidth, FHeight, QImage::Format_RGB32);
        // A new QImage is not initialised, so the black fill decides what a narrower or lower
        // source leaves uncovered.
        entry.image.fill(Qt::black);
        {
            QPainter p(&entry.image);
            p.drawImage(QPoint(0, 0), image, QRect(i * FWidth, 0, FWidth, FHeight));
        }
        if (!mask.isNull()) {
            entry.mask = QImage(FWidth, FHeight, QImage::Format_Alpha8);
            // Starts fully transparent, so parts of the piece the mask does not cover stay hidden.
            entry.mask.fill(0);
            QPainter p(&entry.mask);
            // Source mode writes the mask values straight into the piece.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), mask, QRect(i * FWidth, 0, FWidth, FHeight));
        }
        FImages.append(entry);
    }
    Change();
    return first;
}

int TCustomImageList::Add(TBitmap *Image, TBitmap *Mask)
{
    if (!Image || Image->Empty())
        return -1;
    QImage mask;
    if (Mask && !Mask->Empty()) {
        // White mask pixels are transparent.
        const QImage source = Mask->Image().convertToFormat(QImage::Format_RGB32);
        mask = QImage(source.size(), QImage::Format_Alpha8);
        // Grey 128 or lighter becomes 0 (transparent) and darker becomes 255 (shown): grey 200
        // gives 0, grey 50 gives 255.
        for (int y = 0; y < source.height(); ++y) {
            const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            uchar *out = mask.scanLine(y);
            for (int x = 0; x < source.width(); ++x)
                out[x] = qGray(in[x]) >= 128 ? 0 : 255;
        }
    }
    return addEntries(Image->Image(), mask);
}

int TCustomImageList::AddMasked(TBitmap *Image, TColor MaskColor)
{
    if (!Image || Image->Empty())
        return -1;
    const QImage source = Image->Image().convertToFormat(QImage::Format_RGB32);
    // Only the RGB bits are compared, so the alpha byte of the pixel and of the colour plays no
    // part. Bottom-left is (0, height - 1).
    const QRgb key = (MaskColor == clDefault ? source.pixel(0, source.height() - 1) : ColorToQRgb(MaskColor)) & 0xFFFFFF;
    QImage mask(source.size(), QImage::Format_Alpha8);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uchar *out = mask.scanLine(y);
        for (int x = 0; x < source.width(); ++x)
            out[x] = (in[x] & 0xFFFFFF) == key ? 0 : 255;
    }
    return addEntries(source, mask);
}

int TCustomImageList::AddGraphic(TGraphic *Graphic)
{
    if (!Graphic || Graphic->Empty())
        return -1;
    QImage image = Graphic->ToImage();
    // Scaled to exactly the list's size, so addEntries makes exactly one entry. The aspect ratio
    // is not kept: a 32×16 icon in a 16×16 list is squeezed sideways.
    if (image.size() != QSize(FWidth, FHeight))
        image = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A graphic without alpha gets no mask and is always drawn whole.
    const QImage mask = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_Alpha8) : QImage();
    // Colour without the alpha: transparent pixels of the graphic come out black.
    QImage colour(image.size(), QImage::Format_RGB32);
    colour.fill(Qt::black);
    {
        QPainter p(&colour);
        // Default painting blends half-transparent pixels with the black fill; 50% white comes out
        // about mid-grey.
        p.drawImage(0, 0, image);
    }
    return addEntries(colour, mask);
}

int TCustomImageList::AddIcon(TIcon *Icon)
{
    // Icons therefore are scaled like any graphic and use their alpha as the mask.
    return AddGraphic(Icon);
}

void TCustomImageList::Delete(int Index)
{
    // An out-of-range index is ignored without firing OnChange.
    if (Index < 0 || Index >= Count())
        return;
    FImages.removeAt(Index);
    Change();
}

void TCustomImageList::Clear()
{
    // Clearing an empty list does not fire OnChange.
    if (FImages.isEmpty())
        return;
    FImages.clear();
    Change();
}

void TCustomImageList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count() || CurIndex == NewIndex)
        return;
    // Entries in between shift: moving 0 to 2 in [a, b, c] gives [b, c, a].
    FImages.move(CurIndex, NewIndex);
    Change();
}

QImage TCustomImageList::ImageAt(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    const Entry &entry = FImages[Index];
    // In an unmasked list, or for an entry without a mask, the stored colour comes back as it is.
    if (!FMasked || entry.mask.isNull())
        return entry.image;
    QImage out = entry.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (FBkColor != clNone) {
        // A background colour fills the masked pixels instead of letting the canvas show.
        QImage filled(out.size(), QImage::Format_ARGB32_Premultiplied);
        filled.fill(QColor(ColorToQRgb(FBkColor)));
        QPainter p(&filled);
        // The masked copy is painted over the filled background, so the result is opaque and shows
        // BkColor where the mask is 0.
        QImage shown = out;
        shown.setAlphaChannel(entry.mask);
        p.drawImage(0, 0, shown);
        return filled;
    }
    // Mask value 0 becomes fully transparent, so the canvas shows through there.
    out.setAlphaChannel(entry.mask);
    return out;
}

void TCustomImageList::Draw(TCanvas *Canvas, int X, int Y, int Index, bool Enabled)
{
    if (!Canvas)
        return;
    QImage image = ImageAt(Index);
    if (image.isNull())
        return;
    if (!Enabled) {
        // Greyed, keeping the mask.
        QImage grey = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < grey.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                // Grey values map into 128..255: black gives 128 and white gives 255, so a
                // disabled picture is light and low in contrast.
                const int g = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(g, g, g, qAlpha(line[x]));
            }
        }
        image = grey.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    Canvas->DrawImage(X, Y, image);
}

bool TCustomImageList::GetBitmap(int Index, TBitmap *Image)
{
    if (!Image || Index < 0 || Index >= Count())
        return false;
    // The stored colour image only; neither the mask nor BkColor is applied.
    Image->SetImage(FImages[Index].image);
    return true;
}

KIV_REGISTER_CLASSES(TImageList)

#include "moc_ImgList.cpp"
