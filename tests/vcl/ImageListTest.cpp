/*
 * Tests TImageList. It covers cutting a wide strip into pieces of the list's size, and masking by
 * a transparent colour, by a mask bitmap or by an icon's alpha. It also covers drawing enabled,
 * disabled, unmasked or over a background colour, fetching, deleting and resizing, and streaming
 * only the properties that were changed. Each drawing check paints one entry onto a green 2 x 2
 * page, so pixels the list leaves out stay green.
 */
#include "vcl/Filer.h"
#include "vcl/IcoCodec.h"
#include "vcl/Icon.h"
#include "vcl/ImgList.h"

#include <gtest/gtest.h>

namespace {

// Two 2 x 2 pictures side by side: red with a white corner, blue with a white corner.
TBitmap *stripOfTwo()
{
    // The caller owns the returned bitmap. In each 2 x 2 piece the white pixel is the bottom-left
    // one: (0, 1) for red and (2, 1) for blue.
    auto *b = new TBitmap(4, 2);
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(3, 0, qRgb(0, 0, 255));
    image.setPixel(3, 1, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(255, 255, 255));
    image.setPixel(2, 1, qRgb(255, 255, 255));
    b->SetImage(image);
    return b;
}

QImage drawnOverGreen(TCustomImageList &list, int index, bool enabled = true)
{
    TBitmap page(2, 2);
    page.Canvas()->Brush()->SetColor(TColor(0x00FF00));
    page.Canvas()->FillRect(TRect(0, 0, 2, 2));
    list.Draw(page.Canvas(), 0, 0, index, enabled);
    return page.Image();
}

} // namespace

TEST(ImageList, AddsWidePicturesAsPiecesAndDrawsThemMasked)
{
    TImageList list;
    list.SetSize(2, 2);
    std::unique_ptr<TBitmap> strip(stripOfTwo());
    // Returns the index of the first piece. The 4-pixel strip yields two entries of width 2.
    EXPECT_EQ(list.AddMasked(strip.get(), clDefault), 0); // bottom-left white is transparent
    EXPECT_EQ(list.Count(), 2);

    QImage out = drawnOverGreen(list, 1);
    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(0, 1), qRgb(0, 255, 0));
    out = drawnOverGreen(list, 0);
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(0, 1), qRgb(0, 255, 0));

    // An unmasked list (like the cursor list) draws the whole picture.
    list.SetMasked(false);
    EXPECT_EQ(drawnOverGreen(list, 0).pixel(0, 1), qRgb(255, 255, 255));
    list.SetMasked(true);
    // A background colour fills the masked pixels, so the corner turns black instead of green.
    list.SetBkColor(TColor(0x000000));
    EXPECT_EQ(drawnOverGreen(list, 0).pixel(0, 1), qRgb(0, 0, 0));
    list.SetBkColor(clNone);

    // Disabled images are grey; a bad index draws nothing.
    const QRgb grey = drawnOverGreen(list, 0, false).pixel(1, 0);
    EXPECT_EQ(qRed(grey), qBlue(grey));
    // Index 7 is out of range, so the page stays green.
    EXPECT_EQ(drawnOverGreen(list, 7).pixel(1, 0), qRgb(0, 255, 0));

    TBitmap copy;
    // The bitmap is returned unmasked, so the white corner remains; index 2 does not exist, so
    // that call fails.
    ASSERT_TRUE(list.GetBitmap(1, &copy));
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(copy.Image().pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_FALSE(list.GetBitmap(2, &copy));

    list.Delete(0);
    // After Delete(0), the blue piece moves to index 0.
    EXPECT_EQ(list.ImageAt(0).pixel(0, 0), qRgb(0, 0, 255));
    list.SetWidth(32); // a new size empties the list
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, MaskBitmapsAndIconsWithTheirOwnTransparency)
{
    TImageList list;
    list.SetSize(2, 2);
    std::unique_ptr<TBitmap> strip(stripOfTwo());
    // White in the mask makes a pixel transparent. The strip's white corner is drawn because it is
    // black in the mask.
    TBitmap mask(4, 2);
    QImage m(4, 2, QImage::Format_RGB32);
    m.fill(Qt::black);
    m.setPixel(1, 0, qRgb(255, 255, 255));
    mask.SetImage(m);
    list.Add(strip.get(), &mask);
    EXPECT_EQ(drawnOverGreen(list, 0).pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(drawnOverGreen(list, 0).pixel(0, 1), qRgb(255, 255, 255));

    QImage iconImage(2, 2, QImage::Format_ARGB32);
    iconImage.fill(qRgba(10, 20, 30, 255));
    // A pixel of 0 is fully transparent. The icon is added after the two strip pieces, so it gets
    // index 2.
    iconImage.setPixel(1, 1, 0);
    TIcon icon;
    icon.LoadFromData(kiv::encodeIco(iconImage));
    const int index = list.AddIcon(&icon);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(drawnOverGreen(list, index).pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(drawnOverGreen(list, index).pixel(1, 1), qRgb(0, 255, 0));
}

TEST(ImageList, WritesOnlyPropertiesThatDifferFromTheDefaults)
{
    TImageList list;
    list.setObjectName("Cursors");
    // Defaults are left out of the stream. After the changes, the properties are written and read
    // back into a new list.
    const QByteArray plain = ComponentToBytes(&list);
    list.SetSize(32, 32);
    list.SetMasked(false);
    list.SetBkColor(TColor(0xFFFFFF));
    const QByteArray changed = ComponentToBytes(&list);
    EXPECT_FALSE(plain.contains("Width"));
    EXPECT_TRUE(changed.contains("Width"));
    EXPECT_TRUE(changed.contains("Masked"));
    TImageList copy;
    BytesToComponent(changed, &copy);
    EXPECT_EQ(copy.Width(), 32);
    EXPECT_EQ(copy.Height(), 32);
    EXPECT_FALSE(copy.Masked());
    EXPECT_EQ(copy.BkColor(), TColor(0xFFFFFF));
}
