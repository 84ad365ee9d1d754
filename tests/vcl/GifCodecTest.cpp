/*
 * Tests the GIF codec by building files with writeGif from a GifFileSpec, decoding them with
 * decodeGif, and comparing each frame with an image painted directly from the index data. One test
 * also runs each written file through Qt's own GIF reader. The helpers make seeded random index
 * arrays, paint expected images from indices and a palette, read every frame through QImageReader,
 * and wrap a single full-screen frame. Further tests cover disposal, delays and loop counts, local
 * colour tables, frames beyond the screen, truncated and damaged input, and encodeGif round trips
 * that must match either exactly or within a tolerance.
 */
#include "PictureBuilders.h"
#include "vcl/GifCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include <random>

using namespace kiv;
using namespace kivtest;

namespace {

// Index 1 is red, 2 is green and 3 is blue; the animation and local-table tests rely on this
// order.
const QList<QRgb> kFour = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

// A fixed-seed mt19937 makes every run produce the same pixels. Each value lies in 0..colours-1,
// so colours must be between 1 and 256: zero would divide by zero, and larger values would not fit
// the char.
QByteArray randomIndices(int count, int colours, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray b(count, '\0');
    for (char &c : b)
        c = char(random() % unsigned(colours));
    return b;
}

// Index (x, y) sits at y * w + x. The quint8 cast stops indices 128..255 from turning negative
// before they index the palette, so indices must hold w*h entries that are all valid for palette.
QImage imageOf(const QByteArray &indices, int w, int h, const QList<QRgb> &palette)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, palette[quint8(indices[y * w + x])]);
    return image;
}

// Gives a second, independent decoder. The loop stops at the first failed read, so a file Qt
// cannot read yields an empty vector.
std::vector<QImage> qtFrames(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    std::vector<QImage> frames;
    for (QImage image; reader.read(&image);)
        frames.push_back(image);
    return frames;
}

// Builds one frame that covers the whole screen, uses the global palette and has controlExtension
// turned off.
GifFileSpec singleFrame(int w, int h, const QByteArray &indices, const QList<QRgb> &palette, bool interlaced = false)
{
    GifFileSpec spec;
    spec.screen = QSize(w, h);
    spec.globalPalette = palette;
    GifFrameSpec frame;
    frame.rect = QRect(0, 0, w, h);
    frame.indices = indices;
    frame.interlaced = interlaced;
    frame.controlExtension = false;
    spec.frames.push_back(frame);
    return spec;
}

} // namespace

TEST(GifCodec, ReadsAHandWrittenTransparentPixel)
{
    // The classic one-pixel GIF: two-colour table, transparent index 0, LZW codes clear, 0, end.
    const QByteArray bytes = raw("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                           "\x21\xf9\x04\x01\x00\x00\x00\x00"
                           "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b");
    GifAnimation gif;
    QString error;
    ASSERT_TRUE(decodeGif(bytes, &gif, &error)) << error.toStdString();
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_TRUE(gif.transparent);
    EXPECT_FALSE(gif.truncated);
    EXPECT_EQ(qAlpha(gif.frames[0].image.pixel(0, 0)), 0);

    // The same GifAnimation is decoded into again, so transparent and the pixel format must be
    // reset from the new file rather than carried over.
    QByteArray opaque = bytes;
    opaque[0x16] = 0; // no transparency flag: the pixel shows colour 0
    ASSERT_TRUE(decodeGif(opaque, &gif));
    EXPECT_FALSE(gif.transparent);
    EXPECT_EQ(gif.frames[0].image.format(), QImage::Format_RGB32);
    EXPECT_EQ(gif.frames[0].image.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(GifCodec, DecodesFramesAsWrittenAndAsQtReadsThem)
{
    struct Case
    {
        const char *name;
        int w, h, colours;
        bool interlaced;
    };
    // Small and odd sizes, interlaced rows, and enough data to fill the code table (4096
    // codes) so that clear codes and 12-bit codes occur.
    const Case cases[] = {
        {"7x5 four colours", 7, 5, 4, false},
        {"7x13 interlaced", 7, 13, 4, true},
        {"1x1", 1, 1, 2, false},
        {"96x80 all 256 colours", 96, 80, 256, false},
        {"200x150 two colours interlaced", 200, 150, 2, true},
    };
    // Each case gets its own seed, so the cases differ from each other while every run sees the
    // same data.
    unsigned seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QRgb> palette;
        for (int i = 0; i < c.colours; ++i)
            palette.append(i < 4 ? kFour[i] : qRgb(i, (i * 37) & 255, 255 - i));
        const QByteArray indices = randomIndices(c.w * c.h, c.colours, seed++);
        const QByteArray file = writeGif(singleFrame(c.w, c.h, indices, palette, c.interlaced));
        GifAnimation gif;
        QString error;
        ASSERT_TRUE(decodeGif(file, &gif, &error)) << error.toStdString();
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_FALSE(gif.truncated);
        EXPECT_EQ(gif.frames[0].interlaced, c.interlaced);
        // Checking both our decoder and Qt's against the painted picture tests the writer as well
        // as the reader: a file that only decodeGif understood would fail the Qt check.
        const QImage expected = imageOf(indices, c.w, c.h, palette);
        EXPECT_TRUE(sameImage(gif.frames[0].image, expected));
        const std::vector<QImage> theirs = qtFrames(file);
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_TRUE(sameImage(theirs[0], expected));
    }
}

TEST(GifCodec, AnimationHonoursDelaysDisposalAndLoopCount)
{
    GifFileSpec spec;
    spec.screen = QSize(4, 4);
    spec.globalPalette = kFour;
    spec.loopCount = 3;
    // Fills the whole rect with one index. transparent keeps its default of -1 for every frame
    // except the last.
    auto frame = [](QRect rect, char index, int disposal, int delay, int transparent = -1) {
        GifFrameSpec f;
        f.rect = rect;
        f.indices = QByteArray(rect.width() * rect.height(), index);
        f.disposal = disposal;
        f.delayCs = delay;
        f.transparentIndex = transparent;
        return f;
    };
    spec.frames.push_back(frame(QRect(0, 0, 4, 4), 1, gifDisposalKeep, 10));       // all red
    spec.frames.push_back(frame(QRect(1, 1, 2, 2), 2, gifDisposalBackground, 20)); // green square, then cleared
    spec.frames.push_back(frame(QRect(0, 0, 1, 1), 3, gifDisposalPrevious, 0));    // blue corner, then undone
    spec.frames.push_back(frame(QRect(3, 3, 1, 1), 0, gifDisposalNone, 5, 0));     // a transparent pixel: no change

    GifAnimation gif;
    ASSERT_TRUE(decodeGif(writeGif(spec), &gif));
    ASSERT_EQ(gif.frames.size(), 4u);
    EXPECT_EQ(gif.loopCount, 3);
    EXPECT_EQ(gif.screen, QSize(4, 4));
    EXPECT_TRUE(gif.transparent);
    EXPECT_EQ(gif.frames[1].delayCs, 20);
    EXPECT_EQ(gif.frames[2].disposal, gifDisposalPrevious);

    // Frame 1 puts a green square on red. Its background disposal clears that square before frame
    // 2, which shows fully transparent pixels there (premultiplied, so T is 0) plus a blue corner.
    // The previous disposal of frame 2 restores that corner to red before frame 3, whose only
    // pixel is transparent.
    const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), T = 0;
    const std::vector<std::vector<QRgb>> expected = {
        {R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R},
        {R, R, R, R, R, G, G, R, R, G, G, R, R, R, R, R},
        {B, R, R, R, R, T, T, R, R, T, T, R, R, R, R, R},
        {R, R, R, R, R, T, T, R, R, T, T, R, R, R, R, R},
    };
    for (size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(n);
        const QImage image = gif.frames[n].image;
        // Unlike the opaque RGB32 frame in the first test, every frame here is ARGB32
        // premultiplied.
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        // Pixel i is (i % 4, i / 4), so each row of expected reads left to right and top to
        // bottom; for example, i = 6 is (2, 1).
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(image.pixel(i % 4, i / 4), expected[n][size_t(i)]) << "pixel " << i;
    }

    // -1 must survive the round trip as -1, distinct from 0, which the encoder test writes.
    spec.loopCount = -1;
    ASSERT_TRUE(decodeGif(writeGif(spec), &gif));
    EXPECT_EQ(gif.loopCount, -1);
}

TEST(GifCodec, LocalColourTableAndFrameOutsideTheScreen)
{
    // Frame 0's local palette overrides kFour, so index 1 shows (4, 5, 6) instead of red.
    GifFileSpec spec = singleFrame(3, 1, QByteArray("\x00\x01\x02", 3), kFour);
    spec.frames[0].localPalette = {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)};
    GifFrameSpec outside;
    // The screen is 3 wide, so only x = 2 of this frame lands on it. That pixel shows index 3 from
    // the global palette as blue, while x = 0 keeps frame 0's colour.
    outside.rect = QRect(2, 0, 3, 1); // two of its pixels lie beyond the screen
    outside.indices = QByteArray("\x03\x03\x03", 3);
    spec.frames.push_back(outside);
    GifAnimation gif;
    ASSERT_TRUE(decodeGif(writeGif(spec), &gif));
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].image.pixel(1, 0), qRgb(4, 5, 6));
    EXPECT_EQ(gif.frames[1].image.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(gif.frames[1].image.pixel(0, 0), qRgb(1, 2, 3));
}

TEST(GifCodec, TruncatedFileKeepsTheFramesBeforeTheBreak)
{
    GifFileSpec spec = singleFrame(20, 20, randomIndices(400, 4, 7), kFour);
    // The copy gets indices from another seed so that the two frames differ.
    spec.frames.push_back(spec.frames[0]);
    spec.frames[1].indices = randomIndices(400, 4, 8);
    const QByteArray file = writeGif(spec);
    GifAnimation gif;
    // Because both frames must still appear, the 40 bytes cut off end inside the second frame,
    // which is kept partly decoded. Only frame 0 is compared exactly.
    ASSERT_TRUE(decodeGif(file.first(file.size() - 40), &gif));
    EXPECT_TRUE(gif.truncated);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(sameImage(gif.frames[0].image, imageOf(spec.frames[0].indices, 20, 20, kFour)));

    QString error;
    // Twelve bytes end inside the 13-byte header and screen descriptor, before any frame, so
    // decoding fails and fills error; a bare signature fails the same way.
    EXPECT_FALSE(decodeGif(file.first(12), &gif, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("GIF-Bild ist ungültig")));
    EXPECT_FALSE(decodeGif(QByteArray("GIF89a"), &gif));
}

TEST(GifCodec, SurvivesDamagedFiles)
{
    GifFileSpec spec = singleFrame(9, 7, randomIndices(63, 4, 3), kFour, true);
    spec.loopCount = 0;
    spec.frames.push_back(spec.frames[0]);
    // The second frame runs past the screen on both axes and uses previous disposal, which adds
    // more paths for the damaged copies to reach.
    spec.frames[1].rect = QRect(2, 2, 9, 7);
    spec.frames[1].disposal = gifDisposalPrevious;
    GifAnimation gif;
    // The result is ignored; each damaged copy only has to decode without crashing.
    forEachDamagedCopy(writeGif(spec), [&](const QByteArray &d) { decodeGif(d, &gif); });
}

// A code size of 10 bits gives pixel indices far past the 256 colours a table can hold; they
// show black instead of reading past the table (found by the fuzzer).
TEST(GifCodec, IndicesPastTheColourTableShowBlack)
{
    const QByteArray file = QByteArray::fromHex("474946383961010001008000080000" "00ff34ff21f904010000"
                                                "00002c00000000010001000"
                                                "00a0ab3c1c1c1c1c1c1c1c1c101003b");
    GifAnimation gif;
    decodeGif(file, &gif);
    // decodeGif's return value is not checked; at least one frame must come out, with a black
    // first pixel.
    ASSERT_FALSE(gif.frames.empty());
    for (const GifFrame &frame : gif.frames)
        EXPECT_EQ(frame.image.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(GifCodec, EncodesImagesExactlyOrClose)
{
    // ten red levels times six green levels give 60 colours plus one fully transparent pixel, so
    // the frame fits a 256-entry table and must round-trip exactly.
    QImage few(40, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            few.setPixel(x, y, qRgb((x % 10) * 20, (y % 6) * 40, 7));
    few.setPixel(4, 4, qRgba(0, 0, 0, 0));
    // 40 x 40 distinct red and green steps give far more than 256 colours, so the encoder must
    // reduce them and the pixels are only compared within a tolerance.
    QImage many(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            many.setPixel(x, y, qRgb(x * 6, y * 6, (x * y) & 255));

    GifAnimation gif;
    ASSERT_TRUE(decodeGif(encodeGif({few, many}, {7, 9}, 0), &gif));
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.loopCount, 0);
    EXPECT_EQ(gif.frames[1].delayCs, 9);
    EXPECT_TRUE(sameImage(gif.frames[0].image, few));
    const QImage second = gif.frames[1].image;
    // Only every seventh pixel on each axis is sampled; the allowed error is 26 for red and blue
    // and 22 for green.
    for (int y = 0; y < 40; y += 7)
        for (int x = 0; x < 40; x += 7) {
            EXPECT_NEAR(qRed(second.pixel(x, y)), qRed(many.pixel(x, y)), 26);
            EXPECT_NEAR(qGreen(second.pixel(x, y)), qGreen(many.pixel(x, y)), 22);
            EXPECT_NEAR(qBlue(second.pixel(x, y)), qBlue(many.pixel(x, y)), 26);
        }
}
