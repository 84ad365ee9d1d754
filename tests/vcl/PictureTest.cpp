/*
 * Tests TPicture and the graphic classes: loading from bytes and from files, detecting the format
 * by content before the file extension, streaming through a component's Data property, assignment
 * between classes, GIF animation on a timer, and drawing on a canvas. TPictureHolder and
 * TGlyphHolder are small components with a picture or bitmap property, so ComponentToBytes and
 * BytesToComponent stream them the way forms are streamed. The helpers give one sample file per
 * graphic class and wrap it the way the Data property stores it: a one-byte name length, the class
 * name, then an optional size prefix and the file. The classes carry Q_OBJECT inside this .cpp, so
 * its moc output is included at the end.
 */
#include "PictureBuilders.h"
#include "support/TestSupport.h"
#include "vcl/BmpCodec.h"
#include "vcl/Filer.h"
#include "vcl/GIFImage.h"
#include "vcl/GifCodec.h"
#include "vcl/GraphicFormats.h"
#include "vcl/IcoCodec.h"
#include "vcl/Icon.h"
#include "vcl/Jpeg.h"
#include "vcl/JpegCodec.h"
#include "vcl/Metafile.h"
#include "vcl/Picture.h"
#include "vcl/PngCodec.h"
#include "vcl/PngImage.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

// A component with a picture, to stream pictures the way forms and pages do.
class TPictureHolder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TPicture *Picture READ Picture WRITE SetPicture)
public:
    // The picture is created with the holder as its owner.
    explicit TPictureHolder(TComponent *AOwner = nullptr) : TComponent(AOwner), FPicture(new TPicture(this)) {}
    TPicture *Picture() const { return FPicture; }
    // Copies into the existing picture through Assign. FPicture is never reassigned, so it stays
    // the same object for the holder's whole life.
    void SetPicture(TPicture *value) { FPicture->Assign(value); }

private:
    TPicture *FPicture;
};

// A component with a bitmap of its own (as a button's glyph).
class TGlyphHolder : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TBitmap *Glyph READ Glyph WRITE SetGlyph)
public:
    explicit TGlyphHolder(TComponent *AOwner = nullptr) : TComponent(AOwner), FGlyph(new TBitmap(this)) {}
    TBitmap *Glyph() const { return FGlyph; }
    // Same scheme as the picture holder: the glyph is copied in, never replaced.
    void SetGlyph(TBitmap *value) { FGlyph->Assign(value); }

private:
    TBitmap *FGlyph;
};

namespace {

// The colour follows position. With alpha set, only column 0 is fully transparent.
QImage sample(int w = 6, int h = 4, bool alpha = false)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 60, 90, alpha && x == 0 ? 0 : 255));
    return image;
}

// A 2 x 1 screen with three frames. Each frame fills both pixels with palette index 0, 1 or 2, so
// the frames are red, green and blue. delayCs is in hundredths of a second.
QByteArray animatedGif(int delayCs = 2, int loopCount = 0)
{
    kiv::GifFileSpec spec;
    spec.screen = QSize(2, 1);
    spec.globalPalette = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};
    spec.loopCount = loopCount;
    for (char index : {0, 1, 2}) {
        kiv::GifFrameSpec frame;
        frame.rect = QRect(0, 0, 2, 1);
        frame.indices = QByteArray(2, index);
        frame.delayCs = delayCs;
        spec.frames.push_back(frame);
    }
    return kiv::writeGif(spec);
}

// Index 0 is blue and index 1 is transparent, so the left pixel is blue and the right pixel shows
// what lies beneath.
QByteArray transparentGif()
{
    kiv::GifFileSpec spec;
    spec.screen = QSize(2, 1);
    spec.globalPalette = {qRgb(0, 0, 255), qRgb(0, 0, 0)};
    kiv::GifFrameSpec frame;
    frame.rect = QRect(0, 0, 2, 1);
    frame.indices = raw("\x00\x01");
    frame.transparentIndex = 1;
    spec.frames.push_back(frame);
    return kiv::writeGif(spec);
}

// An enhanced metafile that is only its header record (100 x 50 pixels at 96 dpi).
QByteArray emf()
{
    QByteArray b;
    le32(b, 1);   // header record
    le32(b, 88);  // record size
    // Inclusive bounds 0..99 and 0..49 give the 100 x 50 pixel size.
    for (int v : {0, 0, 99, 49})
        le32(b, quint32(v));
    for (int v : {0, 0, 2646, 1323}) // frame in 1/100 mm
        le32(b, quint32(v));
    le32(b, 0x464D4520);
    // Pads the record to the 88 bytes its size field declares.
    while (b.size() < 88)
        b.append('\0');
    return b;
}

QByteArray eightBitBmp()
{
    BmpSpec s;
    s.bitCount = 8;
    for (int i = 0; i < 256; ++i)
        s.palette.append(qRgb(i, 255 - i, i / 2));
    // Each pixel holds the palette index x * 40 + y, at most 4 * 40 + 2 = 162 for this 5 x 3
    // picture.
    return buildBmp(s, 5, 3, [](int x, int y) { return quint32(x * 40 + y); });
}

struct GraphicCase
{
    const char *name;
    const char *className;
    QByteArray file;
};

// One case per graphic class. The PNG and icon samples carry alpha.
std::vector<GraphicCase> graphicCases()
{
    return {
        {"bitmap", "TBitmap", eightBitBmp()},
        {"JPEG", "TJPEGImage", kiv::encodeJpeg(sample(16, 8))},
        {"GIF", "TGIFImage", animatedGif()},
        {"PNG", "TPNGObject", kiv::encodePng(sample(6, 4, true))},
        {"icon", "TIcon", kiv::encodeIco(sample(16, 16, true))},
        {"metafile", "TMetafile", emf()},
    };
}

// The file with its size in front; `extra` counts the size field itself (metafiles do).
QByteArray withSize(const QByteArray &file, int extra = 0)
{
    QByteArray out;
    // A little-endian 32-bit length. An 88-byte metafile with extra = 4 gets the prefix 92.
    le32(out, quint32(file.size() + extra));
    return out + file;
}

// A one-byte class-name length, then the name, then the payload.
QByteArray dataProperty(const QByteArray &className, const QByteArray &payload)
{
    return char(className.size()) + className + payload;
}

} // namespace

TEST(Picture, EveryGraphicClassRoundTripsThroughTheDataProperty)
{
    for (const GraphicCase &c : graphicCases()) {
        SCOPED_TRACE(c.name);
        TPictureHolder holder;
        holder.setObjectName("Holder");
        // Loads by content, so the class checked on the next line comes from the bytes, not from a
        // name.
        holder.Picture()->LoadFromData(c.file);
        ASSERT_FALSE(holder.Picture()->Empty());
        EXPECT_EQ(holder.Picture()->Graphic()->GraphicClassName(), QString::fromLatin1(c.className));

        // The data is what the original writes: name, then (bitmap, JPEG, metafile) a size.
        const QByteArray data = holder.Picture()->WriteData();
        const QByteArray name(c.className);
        ASSERT_TRUE(data.startsWith(char(name.size()) + name));
        const QByteArray payload = data.mid(1 + name.size());
        // Only the bitmap, JPEG and metafile payloads carry a size. The metafile's size counts its
        // own four bytes.
        if (name == "TMetafile")
            EXPECT_EQ(payload, withSize(c.file, 4));
        else if (name == "TBitmap" || name == "TJPEGImage")
            EXPECT_EQ(payload, withSize(c.file));
        else
            EXPECT_EQ(payload, c.file);

        // Streams the whole component and reads it into a fresh holder. The copy must hold the
        // same class, size, bytes and pixels.
        const QByteArray stream = ComponentToBytes(&holder);
        TPictureHolder copy;
        BytesToComponent(stream, &copy);
        TGraphic *read = copy.Picture()->Graphic();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->metaObject(), holder.Picture()->Graphic()->metaObject());
        EXPECT_EQ(read->Width(), holder.Picture()->Width());
        EXPECT_EQ(read->Height(), holder.Picture()->Height());
        EXPECT_EQ(read->SaveToData(), c.file);
        EXPECT_TRUE(sameImage(read->ToImage(), holder.Picture()->Graphic()->ToImage()));
        // Writing the copy again must give the identical stream.
        EXPECT_EQ(ComponentToBytes(&copy), stream);
    }
}

TEST(Picture, GraphicAsAPropertyOfItsOwnStreamsItsData)
{
    TGlyphHolder holder;
    holder.setObjectName("Button");
    const QByteArray empty = ComponentToBytes(&holder);
    // A glyph with no picture writes no Data property at all.
    EXPECT_FALSE(empty.contains("Glyph.Data"));
    holder.Glyph()->LoadFromData(eightBitBmp());
    const QByteArray stream = ComponentToBytes(&holder);
    EXPECT_TRUE(stream.contains("Glyph.Data"));
    TGlyphHolder copy;
    BytesToComponent(stream, &copy);
    EXPECT_EQ(copy.Glyph()->SaveToData(), eightBitBmp());
}

TEST(Picture, DataOfEveryVersionReads)
{
    const QByteArray bmp = eightBitBmp();
    const QByteArray png = kiv::encodePng(sample());
    struct Case
    {
        const char *name;
        QByteArray data;
        const QMetaObject *expected;
    };
    // The cases cover data with and without a size prefix, both PNG class names, a class name that
    // does not match its data, and an unknown class whose data is recognised. In each case the
    // content decides the class.
    const std::vector<Case> cases = {
        {"bitmap with size", dataProperty("TBitmap", withSize(bmp)), &TBitmap::staticMetaObject},
        {"bitmap without size", dataProperty("TBitmap", bmp), &TBitmap::staticMetaObject},
        {"JPEG without size", dataProperty("TJPEGImage", kiv::encodeJpeg(sample())), &TJPEGImage::staticMetaObject},
        {"PNG with size", dataProperty("TPNGObject", withSize(png)), &TPngImage::staticMetaObject},
        {"PNG under its newer name", dataProperty("TPngImage", png), &TPngImage::staticMetaObject},
        {"class name of another format", dataProperty("TJPEGImage", withSize(png)), &TPngImage::staticMetaObject},
        {"unknown class with known data", dataProperty("TSomeImage", bmp), &TBitmap::staticMetaObject},
        {"icon with size", dataProperty("TIcon", withSize(kiv::encodeIco(sample(8, 8)))), &TIcon::staticMetaObject},
        {"metafile counting its size", dataProperty("TMetafile", withSize(emf(), 4)), &TMetafile::staticMetaObject},
        {"metafile without size", dataProperty("TMetafile", emf()), &TMetafile::staticMetaObject},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture;
        picture.ReadData(c.data);
        ASSERT_NE(picture.Graphic(), nullptr);
        EXPECT_EQ(picture.Graphic()->metaObject(), c.expected);
        EXPECT_FALSE(picture.Empty());
    }

    // A bitmap whose size prefix happens to read "BM" is still a size (0x4D42 = 19778 bytes).
    BmpSpec big;
    big.bitCount = 24;
    QByteArray file = buildBmp(big, 1, 1, [](int, int) { return 0x123456u; });
    // Pads the file to exactly 19778 bytes, so its little-endian size prefix begins with the bytes
    // of "BM".
    file.append(QByteArray(19778 - file.size(), '\0'));
    TPicture picture;
    picture.ReadData(dataProperty("TBitmap", withSize(file)));
    EXPECT_EQ(picture.Width(), 1);

    // The PNG class writes back the name it was read with.
    picture.ReadData(dataProperty("TPngImage", png));
    // \x09 is the length of the nine-letter name that follows.
    EXPECT_TRUE(picture.WriteData().startsWith("\x09TPngImage"));
}

TEST(Picture, UnreadableDataEndsEmptyOrRaises)
{
    TPicture picture;
    picture.LoadFromData(eightBitBmp());
    // An unknown class with unrecognisable data clears the graphic instead of keeping the earlier
    // bitmap.
    picture.ReadData(dataProperty("TWhatever", "no picture"));
    EXPECT_EQ(picture.Graphic(), nullptr); // an unknown class gives an empty picture
    picture.ReadData(dataProperty("TBitmap", QByteArray(4, '\0')));
    EXPECT_TRUE(picture.Empty()); // a bitmap of size 0
    // The length byte 0x20 claims 32 name bytes, but only four follow.
    EXPECT_THROW(picture.ReadData(QByteArray("\x20TBit", 5)), EReadError);
    // A JPEG header cut short must raise EInvalidGraphic.
    EXPECT_THROW(picture.ReadData(dataProperty("TJPEGImage", withSize(raw("\xFF\xD8\xFF\xE0\x00")))), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromData("not a picture"), EInvalidGraphic);
    // Damaged copies of every class's Data payload may raise only Exception.
    for (const GraphicCase &c : graphicCases())
        forEachDamagedCopy(dataProperty(c.className, withSize(c.file)), [](const QByteArray &d) {
            TPicture p;
            try {
                p.ReadData(d);
            } catch (const Exception &) {
            }
        });
}

TEST(Picture, LoadsFilesBySignatureThenExtension)
{
    QTemporaryDir dir;
    // PNG bytes under a .jpg name: the signature wins over the extension.
    const QString misnamed = dir.filePath("photo.jpg");
    ASSERT_TRUE(writeAll(misnamed, kiv::encodePng(sample())));
    TPicture picture;
    picture.LoadFromFile(misnamed);
    EXPECT_NE(qobject_cast<TPngImage *>(picture.Graphic()), nullptr);

    const QString unknown = dir.filePath("notes.txt");
    ASSERT_TRUE(writeAll(unknown, "text"));
    try {
        picture.LoadFromFile(unknown);
        FAIL();
    } catch (const EInvalidGraphic &e) {
        // With no signature, the extension decides; an unknown one is named in the message.
        EXPECT_EQ(e.Message(), QStringLiteral("Unbekannte Bilddateierweiterung (.txt)"));
    }
    EXPECT_THROW(picture.LoadFromFile(dir.filePath("missing.bmp")), EFOpenError);
    const QString broken = dir.filePath("broken.bmp");
    ASSERT_TRUE(writeAll(broken, "BM and nothing else"));
    EXPECT_THROW(picture.LoadFromFile(broken), EInvalidGraphic);

    // Saving writes the file that was loaded; a bitmap drawn on is encoded again.
    const QString copy = dir.filePath("copy.bmp");
    // An unchanged picture saves exactly the bytes it was loaded from.
    picture.LoadFromData(eightBitBmp());
    picture.SaveToFile(copy);
    EXPECT_EQ(readAll(copy), eightBitBmp());
    // TColor is in BGR order, so 0x0000FF is red. The change forces the bitmap to be encoded again
    // when saved.
    picture.Bitmap()->Canvas()->SetPixel(0, 0, TColor(0x0000FF));
    picture.SaveToFile(copy);
    TBitmap reread;
    reread.LoadFromFile(copy);
    EXPECT_EQ(reread.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(reread.Image().pixel(1, 0), picture.Bitmap()->Image().pixel(1, 0));
}

TEST(Picture, PictureClassForByExtension)
{
    struct Case
    {
        const char *name;
        const QMetaObject *expected;
    };
    // The extension is matched without regard to case and after any Windows path. A bare "gif"
    // also counts. Icons, unknown extensions, a dot only in a folder name, and an empty name all
    // give nullptr.
    const Case cases[] = {
        {"bild.gif", &TGIFImage::staticMetaObject}, {"C:\\Bilder\\A.BMP", &TBitmap::staticMetaObject},
        {"foto.jpg", &TJPEGImage::staticMetaObject}, {"foto.JPEG", &TJPEGImage::staticMetaObject},
        {"x.png", &TPngImage::staticMetaObject},   {"gif", &TGIFImage::staticMetaObject},
        {"symbol.ico", nullptr},                   {"text.txt", nullptr},
        {"ordner.gif/datei", nullptr},             {"", nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PictureClassFor(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(Picture, AssignCopiesAndConvertsBetweenClasses)
{
    TPicture source;
    source.LoadFromData(animatedGif());
    TPicture target;
    int changes = 0;
    // Counts change notifications to show that Assign reports a change.
    target.OnChange = [&](TObject *) { ++changes; };
    target.Assign(&source);
    auto *gif = qobject_cast<TGIFImage *>(target.Graphic());
    ASSERT_NE(gif, nullptr);
    // Assign makes a separate copy rather than sharing the source's graphic.
    EXPECT_NE(gif, source.Graphic());
    EXPECT_EQ(gif->FrameCount(), 3);
    EXPECT_GE(changes, 1);

    // A bitmap asked of a GIF picture replaces it (as the original does); a bitmap assigned to
    // a JPEG encodes its pixels as JPEG.
    TBitmap bitmap;
    bitmap.SetImage(sample(8, 8));
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    EXPECT_EQ(jpeg.Width(), 8);
    EXPECT_TRUE(kiv::looksLikeJpeg(jpeg.SaveToData()));
    // Asking a GIF picture for its bitmap replaces the graphic with a TBitmap of the given size.
    target.Bitmap()->SetSize(3, 3);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_NE(qobject_cast<TBitmap *>(target.Graphic()), nullptr);
}

TEST(GIFImage, ChangesFramesOnItsTimerAndStopsAfterTheLoops)
{
    TGIFImage gif;
    gif.LoadFromData(animatedGif(2, 1)); // 20 ms per frame, one repeat: six frames in all
    ASSERT_EQ(gif.FrameCount(), 3);
    // FrameDelay is in milliseconds: 2 hundredths of a second is 20 ms.
    EXPECT_EQ(gif.FrameDelay(0), 20);
    // Loading alone does not start the animation.
    EXPECT_FALSE(gif.Animating());

    std::vector<int> shown;
    QEventLoop loop;
    // Runs on each frame change and checks that the shown pixel matches that frame's colour.
    gif.OnChange = [&](TObject *) {
        shown.push_back(gif.FrameIndex());
        EXPECT_EQ(gif.Image().pixel(0, 0), gif.FrameIndex() == 1 ? qRgb(0, 255, 0) : gif.FrameIndex() == 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    };
    QTimer watch;
    // Polls every 5 ms and ends the loop once the animation has stopped by itself.
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!gif.Animating())
            loop.quit();
    });
    watch.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // guard only

    TBitmap canvas(2, 1);
    canvas.Canvas()->Draw(0, 0, &gif); // drawing starts the animation
    EXPECT_TRUE(gif.Animating());
    loop.exec();
    // Frame 0 is already showing when drawing starts, so the six frames shown produce five
    // recorded changes.
    EXPECT_EQ(shown, std::vector<int>({1, 2, 0, 1, 2}));
    EXPECT_FALSE(gif.Animating());
    EXPECT_EQ(gif.FrameIndex(), 2); // the last frame stays

    // With Animate off, drawing no longer starts the timer.
    gif.SetAnimate(false);
    canvas.Canvas()->Draw(0, 0, &gif);
    EXPECT_FALSE(gif.Animating());
}

TEST(GIFImage, TransparentPixelsShowTheColourUnderneath)
{
    TGIFImage gif;
    gif.LoadFromData(transparentGif());
    EXPECT_TRUE(gif.Transparent());
    TBitmap page(6, 2);
    page.Canvas()->Brush()->SetColor(TColor(0x00FF00)); // green in the framework's BGR order
    page.Canvas()->FillRect(TRect(0, 0, 6, 2));
    // An unscaled draw at x = 1 puts the blue pixel at column 1. The transparent pixel at column 2
    // is then covered by the stretched draw.
    page.Canvas()->Draw(1, 0, &gif);
    // 2 x 1 stretched to 4 x 2: columns 2 and 3 are blue, and columns 4 and 5 show the green page.
    page.Canvas()->StretchDraw(TRect(2, 0, 6, 2), &gif);
    const QImage &out = page.Image();
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(2, 0), qRgb(0, 0, 255)); // stretched: first half blue
    EXPECT_EQ(out.pixel(3, 1), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(4, 0), qRgb(0, 255, 0)); // the transparent half shows the page
    EXPECT_EQ(out.pixel(5, 1), qRgb(0, 255, 0));
    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 255, 0));
}

TEST(Graphics, DrawPlainStretchedClippedAndTransparent)
{
    TBitmap picture;
    // 24-bit values are 0xRRGGBB: red everywhere except the white pixel at (0, 1).
    picture.LoadFromData(buildBmp(BmpSpec{}, 2, 2, [](int x, int y) { return x == 0 && y == 1 ? 0xFFFFFFu : 0xFF0000u; }));
    TBitmap page(8, 4);
    TCanvas *canvas = page.Canvas();
    canvas->Brush()->SetColor(TColor(0x00FF00));
    canvas->FillRect(TRect(0, 0, 8, 4));

    canvas->Draw(0, 0, &picture); // plain: red, bottom-left white
    EXPECT_EQ(page.Image().pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(page.Image().pixel(0, 1), qRgb(255, 255, 255));

    // Each source pixel becomes 2 x 2, so the white one covers columns 2 to 3 and rows 2 to 3.
    canvas->StretchDraw(TRect(2, 0, 6, 4), &picture); // stretched to 4 x 4
    EXPECT_EQ(page.Image().pixel(5, 1), qRgb(255, 0, 0));
    EXPECT_EQ(page.Image().pixel(3, 3), qRgb(255, 255, 255));

    canvas->FillRect(TRect(0, 0, 8, 4));
    // Only column 6 may change. Stretched from x = 4, that column falls in the picture's right
    // half, so its top row is red.
    canvas->IntersectClipRect(TRect(6, 0, 7, 4)); // clipped to one column
    canvas->StretchDraw(TRect(4, 0, 8, 4), &picture);
    EXPECT_EQ(page.Image().pixel(5, 0), qRgb(0, 255, 0));
    EXPECT_EQ(page.Image().pixel(6, 0), qRgb(255, 0, 0));
    EXPECT_EQ(page.Image().pixel(7, 0), qRgb(0, 255, 0));

    // Transparent: the bottom-left colour (white) lets the page through.
    TBitmap page2(2, 2);
    page2.Canvas()->Brush()->SetColor(TColor(0x00FF00));
    page2.Canvas()->FillRect(TRect(0, 0, 2, 2));
    picture.SetTransparent(true);
    page2.Canvas()->Draw(0, 0, &picture);
    // The white pixel gives way to the green page, while the red pixel beside it stays.
    EXPECT_EQ(page2.Image().pixel(0, 1), qRgb(0, 255, 0));
    EXPECT_EQ(page2.Image().pixel(1, 1), qRgb(255, 0, 0));
}

#include "PictureTest.moc"
