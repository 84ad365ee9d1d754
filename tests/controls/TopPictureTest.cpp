/*
 * Tests TTopPicture: its drawing styles, change notifications, assignment, file-name handling and
 * streaming. Each drawing test fills a picture with CodedImage, draws it through DrawCoded into a
 * rectangle on a Surface, and then hands ExpectPixels a lambda. For every surface pixel the lambda
 * gives the source point whose CodedPixel must appear there, or no point where Background must
 * stay. The TopPictureFiles fixture points kiv::ProjectFolder at a temporary folder holding a 12 x
 * 9 coded bitmap in SetUp. TearDown removes any file-name hooks and clears the folder, so hooks
 * installed by one test do not reach the next.
 */
#include "controls/TopPicture.h"

#include "PictureTestSupport.h"

#include "projectfiles/KivStream.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest;

namespace {

// Draws a coded picture of pictureSize into rect on a surface of surfaceSize.
std::unique_ptr<TBitmap> DrawCoded(TTopPictureSizeStyle style, QSize pictureSize, const TRect &rect,
                                   QSize surfaceSize, TTopPicture *picture = nullptr)
{
    // The local picture is used only when the caller passes none; a caller that passes its own can
    // still inspect it after drawing.
    TTopPicture own;
    TTopPicture &p = picture ? *picture : own;
    SetPictureImage(p, CodedImage(pictureSize.width(), pictureSize.height()));
    p.SetSizeStyle(style);
    auto surface = Surface(surfaceSize.width(), surfaceSize.height());
    p.Draw(surface->Canvas(), rect);
    return surface;
}

// Every pixel of the surface must be the coded pixel expect(x, y) gives, or Background when
// that returns no point.
template <typename Expect>
void ExpectPixels(TBitmap &surface, Expect expect)
{
    // Every mismatch is counted but only the first five are reported, so a wholly wrong surface
    // does not flood the log; the final check still fails on any count above zero.
    int wrong = 0;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) {
            const std::optional<QPoint> source = expect(x, y);
            const QRgb want = source ? CodedPixel(source->x(), source->y()) : Background;
            if (PixelAt(surface, x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << PixelAt(surface, x, y)
                              << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(TopPictureDraw, UnscaledStylesPlaceThePicture)
{
    // 20 x 10 into (5, 5, 55, 45) on 60 x 50.
    struct Case
    {
        TTopPictureSizeStyle style;
        QPoint at;
    } cases[] = {{pssNone, {5, 5}}, {pssAutoSize, {5, 5}}, {pssCenter, {20, 20}}, {pssRight, {35, 5}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.style));
        auto s = DrawCoded(c.style, QSize(20, 10), TRect(5, 5, 55, 45), QSize(60, 50));
        ExpectPixels(*s, [&](int x, int y) -> std::optional<QPoint> {
            // p is the offset into the picture; only offsets inside its 20 x 10 are coded pixels.
            const QPoint p = QPoint(x, y) - c.at;
            if (p.x() >= 0 && p.x() < 20 && p.y() >= 0 && p.y() < 10)
                return p;
            return std::nullopt;
        });
    }
}

TEST(TopPictureDraw, CentreOfALargerPictureShowsItsMiddleAndFillsTheControl)
{
    // Centring 60 x 50 in 40 x 30 starts the picture at (40 - 60) / 2 = -10, so surface pixel (x,
    // y) shows source (x + 10, y + 10), and every pixel is covered.
    auto s = DrawCoded(pssCenter, QSize(60, 50), TRect(0, 0, 40, 30), QSize(40, 30));
    ExpectPixels(*s, [](int x, int y) { return std::optional<QPoint>(QPoint(x + 10, y + 10)); });

    // Cut at the rectangle even where the surface goes on.
    s = DrawCoded(pssNone, QSize(60, 50), TRect(0, 0, 40, 30), QSize(64, 54));
    ExpectPixels(*s, [](int x, int y) -> std::optional<QPoint> {
        if (x < 40 && y < 30)
            return QPoint(x, y);
        return std::nullopt;
    });
}

TEST(TopPictureDraw, ProportionalStretch)
{
    // 200 x 100 into 100 x 100: 100 x 50 at the top left, or 25 pixels lower when centred.
    for (const int shift : {0, 25}) {
        // A scale of one half turns 200 x 100 into 100 x 50; pssStretchPropCenter moves it down by
        // (100 - 50) / 2 = 25, while pssStretchProp keeps it at the top.
        auto s = DrawCoded(shift ? pssStretchPropCenter : pssStretchProp, QSize(200, 100), TRect(0, 0, 100, 100),
                           QSize(100, 100));
        ExpectPixels(*s, [&](int x, int y) -> std::optional<QPoint> {
            if (y >= shift && y < shift + 50)
                return QPoint(x * 2, (y - shift) * 2);
            return std::nullopt;
        });
    }
}

TEST(TopPictureDraw, StretchFillsTheRectangle)
{
    auto s = DrawCoded(pssStretch, QSize(10, 10), TRect(0, 0, 40, 20), QSize(40, 20));
    // 10 x 10 into 40 x 20 scales by 4 across and 2 down; the integer division requires plain
    // pixel repetition, with no smoothing between neighbours.
    ExpectPixels(*s, [](int x, int y) { return std::optional<QPoint>(QPoint(x / 4, y / 2)); });
}

TEST(TopPictureDraw, TileRepeatsThePictureUnscaled)
{
    auto s = DrawCoded(pssTile, QSize(40, 30), TRect(0, 0, 100, 70), QSize(100, 70));
    // 100 x 70 holds 2.5 by 2.33 tiles of 40 x 30; the last row and column of tiles are cut at the
    // rectangle.
    ExpectPixels(*s, [](int x, int y) { return std::optional<QPoint>(QPoint(x % 40, y % 30)); });
}

// Default frame (10, 10, 50, 50), 60 x 60 into 200 x 100: corners 1:1, edges and centre every 40.
QPoint SizeFrameSource(int x, int y)
{
    // Outside the 10-pixel corners, edge and centre pixels repeat the 40-pixel middle of the
    // source. For example, v = 55 maps to 10 + 45 % 40 = 15, and in a size of 200, v = 195 maps to
    // 50 + 5 = 55.
    const auto map = [](int v, int size) { return v < 10 ? v : v >= size - 10 ? 50 + v - (size - 10) : 10 + (v - 10) % 40; };
    return QPoint(map(x, 200), map(y, 100));
}

TEST(TopPictureDraw, SizeFrameKeepsCornersAndTilesEdgesAndCentre)
{
    auto s = DrawCoded(pssSizeFrame, QSize(60, 60), TRect(0, 0, 200, 100), QSize(200, 100));
    ExpectPixels(*s, [](int x, int y) { return std::optional<QPoint>(SizeFrameSource(x, y)); });
}

TEST(TopPictureDraw, SizeFrameOfATransparentPictureLetsTheBackgroundThrough)
{
    // The picture's centre is transparent; edges and corners are opaque.
    QImage image = CodedImage(60, 60).convertToFormat(QImage::Format_ARGB32);
    // The inner 40 x 40 square, from 10 to 49, becomes fully transparent, since 0 has zero alpha
    // in ARGB32.
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 50; ++x)
            image.setPixel(x, y, 0);
    TTopPicture picture;
    picture.SetSizeStyle(pssSizeFrame);
    SetPictureImage(picture, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    auto s = Surface(200, 100);
    picture.Draw(s->Canvas(), TRect(0, 0, 200, 100));
    ExpectPixels(*s, [](int x, int y) -> std::optional<QPoint> {
        // The stretched centre covers 10 to 189 across and 10 to 89 down on the 200 x 100 target;
        // there the surface must keep its Background.
        if (x >= 10 && x < 190 && y >= 10 && y < 90)
            return std::nullopt;
        return SizeFrameSource(x, y);
    });
}

TEST(TopPictureDraw, EmptyPictureDrawsNothing)
{
    TTopPicture picture;
    picture.SetSizeStyle(pssTile);
    auto s = Surface(10, 10);
    picture.Draw(s->Canvas(), TRect(0, 0, 10, 10));
    // A null canvas is expected to return without drawing; the check below only covers the real
    // surface.
    picture.Draw(nullptr, TRect(0, 0, 10, 10));
    ExpectPixels(*s, [](int, int) { return std::optional<QPoint>(); });
    EXPECT_TRUE(IsPictureEmpty(&picture));
}

// ---------------------------------------------------------------------------------------------

TEST(TopPicture, ChangeSignals)
{
    TTopPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject *) { ++changes; };
    // The style the picture already has raises no change, which also shows the default style is
    // pssNone.
    picture.SetSizeStyle(pssNone);
    EXPECT_EQ(changes, 0);
    picture.SetSizeStyle(pssTile);
    EXPECT_EQ(changes, 1);
    // The frame matters only in pssSizeFrame, so changing it under pssTile is not reported.
    // Switching to pssSizeFrame and changing the frame there then make changes 2 and 3.
    picture.SizeFrame()->SetLeft(5); // not shown in this style
    EXPECT_EQ(changes, 1);
    picture.SetSizeStyle(pssSizeFrame);
    picture.SizeFrame()->SetLeft(6);
    EXPECT_EQ(changes, 3);
}

TEST(TopPicture, AssignCopiesGraphicStyleAndFrameButNotTheFileName)
{
    TTopPicture a, b;
    SetPictureImage(a, CodedImage(8, 6));
    a.SetSizeStyle(pssSizeFrame);
    a.SizeFrame()->SetRight(7);
    b.Assign(&a);
    EXPECT_EQ(b.SizeStyle(), pssSizeFrame);
    EXPECT_EQ(b.SizeFrame()->Right(), 7);
    ASSERT_FALSE(IsPictureEmpty(&b));
    EXPECT_EQ(b.Width(), 8);
    // The graphics are different objects, so later changes to a do not show in b.
    EXPECT_NE(b.Graphic(), a.Graphic());

    // From a plain picture only the graphic.
    TPicture plain;
    SetPictureImage(plain, CodedImage(3, 3));
    // Assigning a plain TPicture copies only its graphic; b keeps the pssSizeFrame style set from
    // a.
    b.Assign(&plain);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.SizeStyle(), pssSizeFrame);
}

class TopPictureFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The trailing separator lets paths under the temporary folder be written as ProjectFolder
        // plus a relative name; the hooks test expects names stored in that relative form.
        kiv::ProjectFolder = FDir.path() + "/";
        QDir(FDir.path()).mkdir("pics");
        TBitmap bitmap;
        bitmap.SetImage(CodedImage(12, 9));
        bitmap.SaveToFile(FDir.path() + "/pics/coded.bmp");
    }
    void TearDown() override
    {
        // Without this, hooks installed by HooksStoreResolveAndReleaseTheName would still be
        // active in later tests.
        kiv::RemoveFileNameHooks();
        kiv::ProjectFolder.clear();
    }
    QString Path(const QString &name) const { return FDir.path() + "/" + name; }

    QTemporaryDir FDir;
};

TEST_F(TopPictureFiles, WithoutHooksTheNameIsReadDirectly)
{
    TTopPicture picture;
    picture.SetFileName(Path("pics/coded.bmp"));
    EXPECT_EQ(picture.FileName(), Path("pics/coded.bmp"));
    EXPECT_EQ(picture.Width(), 12);
    // A missing file raises the loading error and loads nothing.
    TTopPicture missing;
    // The failed load throws, and the picture must stay empty instead of holding a partial image.
    EXPECT_THROW(missing.SetFileName(Path("pics/none.bmp")), Exception);
    EXPECT_TRUE(IsPictureEmpty(&missing));
}

TEST_F(TopPictureFiles, HooksStoreResolveAndReleaseTheName)
{
    kiv::InstallFileNameHooks(nullptr);
    QStringList released;
    // The release hook records each name it is handed and clears it, so the test can count
    // releases.
    kiv::ReleaseFileName = [&](QString &name, const QString &) {
        released << name;
        name.clear();
    };
    {
        TTopPicture picture;
        picture.SetFileName(Path("pics/coded.bmp"));
        EXPECT_EQ(picture.FileName(), "pics/coded.bmp");
        EXPECT_EQ(picture.Width(), 12);

        // The same file again changes nothing: the picture drawn on meanwhile stays.
        SetPictureImage(picture, CodedImage(2, 2));
        // Different letter case and a backslash separator still count as the same file, so nothing
        // is reloaded and the 2 x 2 image drawn meanwhile remains.
        picture.SetFileName("PICS\\Coded.bmp");
        EXPECT_EQ(picture.Width(), 2);
    }
    // There are two SetFileName calls but only one release, made when the picture went out of
    // scope.
    EXPECT_EQ(released, QStringList{"pics/coded.bmp"});
}

TEST_F(TopPictureFiles, StreamsTheNameInsteadOfTheData)
{
    TTopPicture picture;
    picture.SetFileName(Path("pics/coded.bmp"));
    QString text = ComponentToText(&picture);
    EXPECT_TRUE(text.contains("FileName = ")) << text.toStdString();
    EXPECT_FALSE(text.contains("Data = ")) << text.toStdString();
    // In the default style the size frame is not written at all.
    EXPECT_FALSE(text.contains("SizeFrame")) << text.toStdString();

    // Without a name the data is written; the size frame only with its style.
    picture.SetFileName(QString());
    picture.SetSizeStyle(pssSizeFrame);
    text = ComponentToText(&picture);
    EXPECT_TRUE(text.contains("Data = ")) << text.toStdString();
    // 10 is the left edge of the default frame (10, 10, 50, 50).
    EXPECT_TRUE(text.contains("SizeFrame.Left = 10")) << text.toStdString();

    TTopPicture copy;
    ComponentFromText(text, &copy);
    // The 12-pixel width comes back from the streamed data alone, since no file name was written.
    EXPECT_EQ(copy.Width(), 12);
    EXPECT_EQ(copy.SizeStyle(), pssSizeFrame);
    EXPECT_TRUE(copy.FileName().isEmpty());
}

} // namespace
