/*
 * Checks the bitmap decoder against files built from a table of layouts, each pairing a header
 * with a rule for the stored pixel values and the colour each must decode to. buildBmp writes each
 * layout and decodeBmp reads it back, for a pixel comparison with an image made from the same
 * rules. Where Qt's own reader handles a layout, its result must agree too. Further cases feed
 * run-length data, patched headers and damaged copies, and check that encodeBmp writes 24 bits for
 * opaque images and 32 bits with alpha otherwise.
 */
#include "PictureBuilders.h"
#include "vcl/BmpCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace kiv;
using namespace kivtest;

namespace {

// The first sixteen entries of every test palette; the run-length cases name their colours by
// index into it.
const QList<QRgb> kPalette16 = {
    qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128), qRgb(128, 0, 128),
    qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),
    qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

// Entries past sixteen come from a formula in i, and no two entries match, so a wrong index
// decodes to a wrong colour.
QList<QRgb> palette(int entries)
{
    QList<QRgb> p;
    for (int i = 0; i < entries; ++i)
        p.append(i < kPalette16.size() ? kPalette16[i] : qRgb(i, 255 - i, (i * 7) & 0xFF));
    return p;
}

// Width 5 and height 3 give every depth a padded row.
constexpr int W = 5, H = 3;

// One layout to test: raw gives the value stored at each pixel and expected maps it to a colour,
// and together they define the image the decoder must return.
struct Variant
{
    const char *name;
    BmpSpec spec;
    std::function<quint32(int, int)> raw;   // value stored in the file
    std::function<QRgb(quint32)> expected;  // colour the decoder must produce from it
};

std::vector<Variant> variants()
{
    std::vector<Variant> v;
    // Indexed layouts store (3x + 5y) modulo the palette size, with a palette of full size for the
    // depth; at 1 bit, pixel (1, 0) stores index 1 and must show pal[1].
    auto indexed = [](const char *name, int headerSize, int bits, bool topDown = false) {
        BmpSpec s;
        s.headerSize = headerSize;
        s.bitCount = bits;
        s.topDown = topDown;
        s.palette = palette(1 << bits);
        const QList<QRgb> pal = s.palette;
        return Variant{name, s, [bits](int x, int y) { return quint32((x * 3 + y * 5) % (1 << bits)); },
                       [pal](quint32 i) { return pal[int(i)]; }};
    };
    v.push_back(indexed("1 bit", 40, 1));
    v.push_back(indexed("2 bit", 40, 2));
    v.push_back(indexed("4 bit", 40, 4));
    v.push_back(indexed("8 bit", 40, 8));
    v.push_back(indexed("8 bit top-down", 40, 8, true));
    v.push_back(indexed("core 1 bit", 12, 1));
    v.push_back(indexed("core 4 bit", 12, 4));
    v.push_back(indexed("core 8 bit", 12, 8));
    v.push_back(indexed("OS/2 2.x 8 bit", 64, 8));

    // Narrow fields repeat their top bits below themselves (as the Windows display engine does).
    auto scale = [](quint32 v, int bits) {
        // Widens a 5- or 6-bit field to 8 bits by repeating its top bits in the low ones; 31 at 5
        // bits becomes 248 | 7 = 255, and 0 stays 0.
        return bits == 5 ? int((v << 3) | (v >> 2)) : int((v << 2) | (v >> 4));
    };
    {
        BmpSpec s;
        s.bitCount = 16;
        // Without masks, 16 bits means red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4.
        // The formulas stay below 32 for W and H, so no field spills into the next.
        v.push_back({"16 bit 555", s, [](int x, int y) { return quint32((x * 7 << 10) | (y * 9 << 5) | (x + y * 4)); },
                     [scale](quint32 p) { return qRgb(scale((p >> 10) & 31, 5), scale((p >> 5) & 31, 5), scale(p & 31, 5)); }});
    }
    {
        BmpSpec s;
        s.bitCount = 16;
        s.compression = 3;
        s.masks[0] = 0xF800; s.masks[1] = 0x07E0; s.masks[2] = 0x001F;
        // Green gets 6 bits here; y * 20 reaches 40 at most, which fits in 63.
        v.push_back({"16 bit 565 bit fields", s, [](int x, int y) { return quint32((x * 7 << 11) | (y * 20 << 5) | (x + y * 4)); },
                     [scale](quint32 p) { return qRgb(scale(p >> 11, 5), scale((p >> 5) & 63, 6), scale(p & 31, 5)); }});
    }
    // Red reaches 200, green 160 and blue 42 at most, so each stays within its byte.
    auto rgb24 = [](int x, int y) { return quint32((x * 50) << 16 | (y * 80) << 8 | (x * 10 + y)); };
    auto asRgb = [](quint32 p) { return qRgb(int(p >> 16) & 255, int(p >> 8) & 255, int(p) & 255); };
    {
        BmpSpec s;
        v.push_back({"24 bit", s, rgb24, asRgb});
        s.topDown = true;
        v.push_back({"24 bit top-down", s, rgb24, asRgb});
        s.topDown = false;
        s.headerSize = 12;
        v.push_back({"core 24 bit", s, rgb24, asRgb});
    }
    {
        BmpSpec s;
        s.bitCount = 32;
        // The fourth byte of plain 32-bit pixels is padding, not alpha.
        v.push_back({"32 bit", s, [rgb24](int x, int y) { return rgb24(x, y) | 0x12000000u; }, asRgb});
        s.compression = 3;
        s.masks[0] = 0x000000FF; s.masks[1] = 0x0000FF00; s.masks[2] = 0x00FF0000;
        // These masks put red in the low byte and blue in the third, the reverse of the plain
        // layout.
        v.push_back({"32 bit fields RGBX", s, [](int x, int y) { return quint32(x * 40 | (y * 90) << 8 | (x * 20 + y) << 16); },
                     [](quint32 p) { return qRgb(int(p & 255), int(p >> 8) & 255, int(p >> 16) & 255); }});
    }
    // V4 and V5 headers with an alpha mask; column 0 is fully transparent and the others are
    // opaque.
    for (int header : {108, 124}) {
        BmpSpec s;
        s.headerSize = header;
        s.bitCount = 32;
        s.compression = 3;
        s.masks[0] = 0x00FF0000; s.masks[1] = 0x0000FF00; s.masks[2] = 0x000000FF; s.masks[3] = 0xFF000000;
        v.push_back({header == 108 ? "V4 32 bit alpha" : "V5 32 bit alpha", s,
                     [rgb24](int x, int y) { return rgb24(x, y) | (quint32(x == 0 ? 0 : 255) << 24); },
                     [](quint32 p) { return qRgba(int(p >> 16) & 255, int(p >> 8) & 255, int(p) & 255, int(p >> 24)); }});
    }
    return v;
}

QImage expectedImage(const Variant &v)
{
    // Built in plain ARGB32 from the variant's two rules.
    QImage image(W, H, QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y, v.expected(v.raw(x, y)));
    return image;
}

// Reads the bytes with Qt's own BMP reader for comparison; a layout Qt does not read gives a null
// image.
QImage qtDecode(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

} // namespace

TEST(BmpCodec, DecodesEveryLayout)
{
    for (const Variant &v : variants()) {
        SCOPED_TRACE(v.name);
        const QByteArray file = buildBmp(v.spec, W, H, v.raw);
        QString error;
        BmpDetails details;
        const QImage image = decodeBmp(file, &error, &details);
        // On failure the decoder's error text is printed.
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        EXPECT_TRUE(sameImage(image, expectedImage(v)));
        EXPECT_EQ(details.bitCount, v.spec.bitCount);
        EXPECT_EQ(details.topDown, v.spec.topDown);
        // Only layouts with an alpha mask decode to premultiplied ARGB; all others decode to
        // RGB32.
        const bool alpha = v.spec.masks[3] != 0;
        EXPECT_EQ(image.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
}

TEST(BmpCodec, AgreesWithQtWhereQtReadsTheLayout)
{
    int compared = 0;
    for (const Variant &v : variants()) {
        if (v.spec.bitCount == 2 || v.spec.bitCount == 16 || v.spec.headerSize == 64 || v.spec.masks[3])
            continue; // layouts Qt does not read, or widens (16 bits) or reads (alpha) differently
        SCOPED_TRACE(v.name);
        const QByteArray file = buildBmp(v.spec, W, H, v.raw);
        const QImage theirs = qtDecode(file);
        // Layouts Qt still refuses are skipped, not counted.
        if (theirs.isNull())
            continue;
        EXPECT_TRUE(sameImage(decodeBmp(file), theirs.convertToFormat(QImage::Format_RGB32)));
        ++compared;
    }
    // Twelve layouts pass the filter, and at least ten must really have been compared.
    EXPECT_GE(compared, 10);
}

TEST(BmpCodec, AlphaMaskThatIsZeroEverywhereMeansOpaque)
{
    BmpSpec s;
    s.headerSize = 108;
    s.bitCount = 32;
    s.compression = 3;
    s.masks[0] = 0x00FF0000; s.masks[1] = 0x0000FF00; s.masks[2] = 0x000000FF; s.masks[3] = 0xFF000000;
    // Every alpha byte is zero, and the decoder treats the image as opaque RGB32 rather than fully
    // transparent.
    const QImage image = decodeBmp(buildBmp(s, W, H, [](int, int) { return 0x00336699u; }));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(2, 1), qRgb(0x33, 0x66, 0x99));
}

TEST(BmpCodec, RunLengthEncodedPixels)
{
    const QList<QRgb> pal = palette(16);
    // Palette entry 0, shown by every pixel the run-length data leaves untouched.
    const QRgb _ = pal[0];
    struct Case
    {
        const char *name;
        int bits;
        QByteArray rle;
        std::vector<std::vector<QRgb>> rows; // top row first
    };
    // Rows are stored bottom first, so the first encoded row is the bottom row of each expected
    // picture.
    const std::vector<Case> cases = {
        {"RLE8 runs, absolute with padding, delta, end of line, end of bitmap", 8,
         raw("\x03\x09"               // 3 x red
                    "\x00\x03\x0A\x0B\x0C\x00" // absolute 3 pixels + pad byte
                    "\x00\x00"          // end of line (row 0 done)
                    "\x00\x02\x02\x01"  // delta: right 2, up 1 -> (2, row 2)
                    "\x02\x0F"          // 2 x white
                    "\x00\x01"),        // end of bitmap
         {{_, _, pal[15], pal[15], _, _},
          {_, _, _, _, _, _},
          {pal[9], pal[9], pal[9], pal[10], pal[11], pal[12]}}},
        {"RLE4 alternating run and odd absolute run", 4,
         raw("\x05\x9A"                     // 9 A 9 A 9
                    "\x00\x00"
                    "\x00\x03\xBC\xD0"      // absolute 3 nibbles B C D, 2 bytes (already even)
                    "\x00\x05\x12\x34\x50\x00" // absolute 5 nibbles, 3 bytes + pad
                    "\x00\x01"),
         {{_, _, _, _, _, _},
          {pal[11], pal[12], pal[13], pal[1], pal[2], pal[3]},
          {pal[9], pal[10], pal[9], pal[10], pal[9], _}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = buildRleBmp(c.bits, 6, 3, c.bits == 8 ? palette(16) : pal, c.rle);
        QString error;
        const QImage image = decodeBmp(file, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        ASSERT_EQ(image.size(), QSize(6, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(image.pixel(x, y), c.rows[size_t(y)][size_t(x)]) << "at " << x << "," << y;
    }
}

TEST(BmpCodec, RejectsInconsistentHeaders)
{
    BmpSpec s;
    s.bitCount = 8;
    s.palette = palette(256);
    const QByteArray good = buildBmp(s, W, H, [](int x, int) { return quint32(x); });
    // Overwrites the four bytes at offset with the value in little-endian order.
    auto patched = [&](int offset, quint32 value) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + i] = char((value >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case { const char *name; QByteArray data; };
    // Offsets 10, 14, 18, 28 and 30 hold the standard BMP fields for pixel data offset, header
    // size, width, bit count and compression.
    const std::vector<Case> cases = {
        {"pixel offset past the end", patched(10, 100000)},
        {"pixel offset inside the header", patched(10, 20)},
        {"header size past the end", patched(14, 5000)},
        {"unknown header size", patched(14, 13)},
        {"huge width", patched(18, 0x7FFFFFFF)},
        {"zero width", patched(18, 0)},
        {"bad bit count", patched(28, 7)},
        {"RLE8 with 24 bits", [&] { BmpSpec t; QByteArray b = buildBmp(t, W, H, [](int, int) { return 0u; });
                                     // Marks a 24-bit file as RLE8, a combination the decoder must
                                     // refuse.
                                     b[30] = 1; return b; }()},
        {"truncated pixels", good.first(good.size() - 8)},
        {"not a bitmap", QByteArray("GIF89a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(decodeBmp(c.data, &error).isNull());
        // Every rejection's message begins with the same prefix.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Bitmap ist ungültig")));
    }
}

// The 8-bit image has only two palette entries, so indices 2 to 4 lie past the table and decode as
// black.
TEST(BmpCodec, ShortColourTableShowsBlackAndZeroOffsetMeansAfterTable)
{
    BmpSpec s;
    s.bitCount = 8;
    s.palette = {qRgb(10, 20, 30), qRgb(40, 50, 60)};
    QByteArray file = buildBmp(s, W, H, [](int x, int) { return quint32(x); });
    // A zero pixel offset makes the decoder take the pixels from right after the colour table.
    file[10] = file[11] = file[12] = file[13] = 0;
    const QImage image = decodeBmp(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(1, 0), qRgb(40, 50, 60));
    EXPECT_EQ(image.pixel(4, 0), qRgb(0, 0, 0));
}

// Each damaged copy of every layout and of the RLE8 data must decode without crashing; the results
// are ignored.
TEST(BmpCodec, SurvivesDamagedFiles)
{
    for (const Variant &v : variants())
        forEachDamagedCopy(buildBmp(v.spec, W, H, v.raw), [](const QByteArray &d) { decodeBmp(d); });
    forEachDamagedCopy(buildRleBmp(8, 6, 3, palette(16), raw("\x03\x09\x00\x03\x0A\x0B\x0C\x00\x00\x02\x02\x01\x00\x01")),
                       [](const QByteArray &d) { decodeBmp(d); });
}

TEST(BmpCodec, EncodesOpaqueAs24BitAndTransparentWithAlpha)
{
    // Seven pixels at 24 bits make 21 bytes per row, padded to 24.
    QImage opaque(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            opaque.setPixel(x, y, qRgb(x * 30, y * 70, 200));
    BmpDetails details;
    QByteArray file = encodeBmp(opaque);
    EXPECT_TRUE(sameImage(decodeBmp(file, nullptr, &details), opaque));
    // An image without alpha is written with 24 bits, which Qt's reader also reads back unchanged.
    EXPECT_EQ(details.bitCount, 24);
    EXPECT_TRUE(sameImage(qtDecode(file), opaque));

    QImage alpha(opaque.convertToFormat(QImage::Format_ARGB32));
    // One fully and one half transparent pixel make the encoder choose 32 bits with alpha.
    alpha.setPixel(3, 1, qRgba(10, 20, 30, 0));
    alpha.setPixel(4, 1, qRgba(10, 20, 30, 128));
    file = encodeBmp(alpha);
    const QImage back = decodeBmp(file, nullptr, &details);
    EXPECT_EQ(details.bitCount, 32);
    EXPECT_TRUE(details.usesAlpha);
    EXPECT_EQ(qAlpha(back.pixel(3, 1)), 0);
    // The decoded image is premultiplied; converted back to ARGB32, the half transparent pixel
    // must return with its exact colour and alpha.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32).pixel(4, 1), qRgba(10, 20, 30, 128));
}
