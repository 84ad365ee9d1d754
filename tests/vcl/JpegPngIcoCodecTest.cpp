/*
 * Tests the JPEG, PNG and ICO codecs. Each test encodes a picture or builds a file by hand,
 * decodes it with the codec, and compares the pixels with the source image or with what Qt's own
 * image reader makes of the same bytes. The helpers in the first anonymous namespace give a
 * repeatable gradient, a Qt decode and a largest-channel-difference measure. The helpers in the
 * second namespace assemble icon directories and 4-bit DIBs with le16/le32, so the ICO decoder is
 * checked against bytes it did not write. Damaged inputs go through forEachDamagedCopy, and the
 * decoder only has to return.
 */
#include "PictureBuilders.h"
#include "vcl/BmpCodec.h"
#include "vcl/IcoCodec.h"
#include "vcl/JpegCodec.h"
#include "vcl/PngCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace kiv;
using namespace kivtest;

namespace {

// Red rises with x and green with y, by integer division, so the last column stays below 255. With
// w = 33 and x = 32: 32 * 255 / 33 = 247. Blue is fixed at 128.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

// The buffer must be open before the reader uses it. The format string picks Qt's plugin instead
// of letting Qt guess, and a failed read gives a null QImage.
QImage qtDecode(const QByteArray &data, const char *format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).read();
}

// Loops over a's size only, so b must be at least as large. Alpha is ignored, and the result is
// the single worst red, green or blue difference.
int maxChannelDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(JpegCodec, DecodesWhatItEncodesAndAgreesWithQt)
{
    const QImage original = gradient(33, 17); // sizes that are no multiple of the 8x8 blocks
    // The same checks run once for a colour encoding and once for a greyscale encoding.
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        const QByteArray file = encodeJpeg(original, 95, grey);
        ASSERT_TRUE(looksLikeJpeg(file));
        QString error;
        JpegDetails details;
        const QImage image = decodeJpeg(file, &error, &details);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        EXPECT_EQ(image.size(), original.size());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(details.grayscale, grey);
        // A grey file must come back with equal channels. For colour, lossy quality 95 must stay
        // within 12 of the source.
        if (grey)
            EXPECT_EQ(qRed(image.pixel(20, 10)), qBlue(image.pixel(20, 10)));
        else
            EXPECT_LE(maxChannelDifference(image, original), 12);
        // Allows a small rounding gap between this decoder and Qt's.
        EXPECT_LE(maxChannelDifference(image, qtDecode(file, "jpeg")), 2);
    }
}

TEST(JpegCodec, BrokenDataReportsAnErrorInsteadOfEndingTheProgram)
{
    const QByteArray file = encodeJpeg(gradient(40, 30));
    QString error;
    // A file cut after 20 bytes must give a null image plus a message, not abort the process.
    EXPECT_TRUE(decodeJpeg(file.first(20), &error).isNull());
    EXPECT_TRUE(error.startsWith(QStringLiteral("JPEG-Bild ist ungültig")));
    // The explicit length 11 is needed because the literal contains a zero byte.
    EXPECT_TRUE(decodeJpeg(QByteArray("\xFF\xD8\xFF\x00garbage", 11), &error).isNull());
    // A file cut inside the pixel data still gives a picture of the full size.
    const QByteArray large = encodeJpeg(gradient(160, 120));
    // Dropping the last 200 bytes cuts into the compressed data while the frame header stays
    // intact.
    EXPECT_EQ(decodeJpeg(large.first(large.size() - 200)).size(), QSize(160, 120));
    forEachDamagedCopy(file, [](const QByteArray &d) { decodeJpeg(d); });
}

TEST(PngCodec, RoundTripKeepsTransparency)
{
    QImage image = gradient(9, 4).convertToFormat(QImage::Format_ARGB32);
    // One fully transparent pixel checks that alpha survives.
    image.setPixel(2, 2, qRgba(0, 0, 0, 0));
    const QByteArray file = encodePng(image);
    ASSERT_TRUE(looksLikePng(file));
    const QImage back = decodePng(file);
    // A file with alpha decodes premultiplied. An RGB32 source reads back as RGB32.
    EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(sameImage(back, image));
    EXPECT_EQ(decodePng(encodePng(gradient(9, 4))).format(), QImage::Format_RGB32);
    QString error;
    // PNG's 8-byte signature plus its 25-byte IHDR chunk is 33 bytes, so 30 bytes ends inside the
    // header.
    EXPECT_TRUE(decodePng(file.first(30), &error).isNull());
    EXPECT_TRUE(error.startsWith(QStringLiteral("PNG-Bild ist ungültig")));
}

namespace {

// An icon directory entry pointing at a 4-bit DIB with an AND mask, built by hand.
QByteArray fourBitIcon(int size, quint8 colourIndex)
{
    QByteArray dib;
    le32(dib, 40);
    le32(dib, quint32(size));
    // Icon DIBs give twice the height because the colour rows and the AND-mask rows are counted
    // together.
    le32(dib, quint32(size * 2));
    le16(dib, 1);
    le16(dib, 4);
    // Compression, image size, both resolutions and both colour counts are all zero.
    for (int i = 0; i < 6; ++i)
        le32(dib, 0);
    // Only the entry at colourIndex has a colour; the other 15 are black.
    for (int i = 0; i < 16; ++i)
        le32(dib, i == colourIndex ? 0x00FF8040u : 0u); // BGR0: red 0xFF, green 0x80, blue 0x40
    // Rows are padded to 32-bit words. At 4 bits per pixel, size 16 gives 8 bytes per row and size
    // 32 gives 16.
    const int stride = ((size * 4 + 31) / 32) * 4;
    for (int y = 0; y < size; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < size; ++x)
            row[x / 2] = char(quint8(row[x / 2]) | (colourIndex << ((x & 1) ? 0 : 4)));
        dib.append(row);
    }
    // Mask: the left column of every row is transparent (bottom-up rows).
    const int maskStride = ((size + 31) / 32) * 4;
    for (int y = 0; y < size; ++y) {
        QByteArray row(maskStride, '\0');
        // 0x80 sets the leftmost pixel's bit. A set AND-mask bit marks that pixel transparent.
        row[0] = char(0x80);
        dib.append(row);
    }
    return dib;
}

// Writes the 6-byte header, then one 16-byte entry per DIB, then the DIBs in the same order. sizes
// needs one value per DIB.
QByteArray iconFile(const std::vector<QByteArray> &dibs, const std::vector<int> &sizes)
{
    QByteArray file;
    le16(file, 0);
    le16(file, 1);
    le16(file, quint32(dibs.size()));
    // The first image starts after the header and all entries: with two images, 6 + 32 = 38.
    quint32 offset = 6 + 16 * quint32(dibs.size());
    for (size_t i = 0; i < dibs.size(); ++i) {
        file.append(char(sizes[i]));
        file.append(char(sizes[i]));
        file.append(char(16));
        file.append('\0');
        le16(file, 1);
        le16(file, 4);
        le32(file, quint32(dibs[i].size()));
        le32(file, offset);
        offset += quint32(dibs[i].size());
    }
    for (const QByteArray &d : dibs)
        file.append(d);
    return file;
}

} // namespace

TEST(IcoCodec, ReadsMaskedIconsAndPicksTheStandardSize)
{
    // The 16-pixel entry uses palette index 3 and the 32-pixel entry uses index 5.
    const QByteArray file = iconFile({fourBitIcon(16, 3), fourBitIcon(32, 5)}, {16, 32});
    std::vector<IconImage> images;
    QString error;
    ASSERT_TRUE(decodeIcoImages(file, &images, &error)) << error.toStdString();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].bitCount, 4);
    // decodeIco must pick the 32 x 32 entry, not the first one in the file.
    const QImage icon = decodeIco(file);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.format(), QImage::Format_ARGB32_Premultiplied);
    // The left column is masked out. The next pixel carries the palette colour given above in BGR0
    // order.
    EXPECT_EQ(qAlpha(icon.pixel(0, 7)), 0);
    EXPECT_EQ(icon.pixel(1, 7), qRgb(0xFF, 0x80, 0x40));
}

TEST(IcoCodec, EncodedIconReadsBackWithAlpha)
{
    QImage image = gradient(24, 24).convertToFormat(QImage::Format_ARGB32);
    // A fully transparent pixel and a half-transparent pixel check that alpha survives the round
    // trip.
    image.setPixel(5, 5, qRgba(0, 0, 0, 0));
    image.setPixel(6, 5, qRgba(200, 100, 50, 100));
    const QByteArray file = encodeIco(image);
    ASSERT_TRUE(looksLikeIco(file));
    EXPECT_TRUE(sameImage(decodeIco(file), image));
    EXPECT_TRUE(sameImage(qtDecode(file, "ico"), image));
}

TEST(IcoCodec, EntriesOutsideTheFileAreSkipped)
{
    QByteArray file = iconFile({fourBitIcon(16, 3), fourBitIcon(32, 5)}, {16, 32});
    // The second entry starts at 6 + 16. Bytes 12 and 15 of the entry are the low and high bytes
    // of its little-endian offset, so the offset becomes at least 0x7F000000.
    file[6 + 16 + 12] = char(0x7F); // second entry's offset far beyond the end
    file[6 + 16 + 15] = char(0x7F);
    std::vector<IconImage> images;
    ASSERT_TRUE(decodeIcoImages(file, &images));
    // The bad entry is dropped, and decoding still succeeds with the first entry.
    EXPECT_EQ(images.size(), 1u);
    forEachDamagedCopy(file, [](const QByteArray &d) { decodeIco(d); });
}
