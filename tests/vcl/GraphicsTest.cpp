/*
 * Tests the canvas, colour, font and bitmap layer built on Qt images. It covers colour identifiers
 * and system colours, Windows font names and point sizes at 96 dpi, which pixels lines, rectangles
 * and fills cover, clipping with an origin and saved state, copying and drawing bitmaps including
 * a transparent one, text output and DrawText layout, and saving a bitmap and reading it back.
 * Most tests draw on a Surface through its canvas and read pixels back as TColor, so they can be
 * compared with the cl constants directly.
 */
#include "vcl/Graphics.h"
#include "vcl/WinFonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Converts the image's QRgb to TColor, so results can be compared with the cl constants.
TColor px(TBitmap &b, int x, int y)
{
    return QRgbToColor(b.Image().pixel(x, y));
}

// A white bitmap with a canvas ready to draw.
struct Surface
{
    // Defaults to 20 x 20 pixels.
    explicit Surface(int w = 20, int h = 20) : bitmap(w, h) {}
    TBitmap bitmap;
    TCanvas *c() { return bitmap.Canvas(); }
    TColor at(int x, int y) { return px(bitmap, x, y); }
};

} // namespace

TEST(Colors, NamesAndSystemColoursMapBothWays)
{
    struct Case
    {
        TColor color;
        const char *name;
        TColor rgb;
    };
    // Each case is checked three ways: name from colour, the upper-cased name parsed back to show
    // that case is ignored, and the RGB value, which turns a system colour into fixed numbers; for
    // example, clBtnFace gives 212, 208, 200.
    const Case cases[] = {
        {clBlack, "clBlack", RGB(0, 0, 0)},
        {clRed, "clRed", RGB(255, 0, 0)},
        {clNavy, "clNavy", RGB(0, 0, 128)},
        {clSkyBlue, "clSkyBlue", RGB(166, 202, 240)},
        {clBtnFace, "clBtnFace", RGB(212, 208, 200)},
        {clBtnShadow, "clBtnShadow", RGB(128, 128, 128)},
        {clBtnHighlight, "clBtnHighlight", RGB(255, 255, 255)},
        {clWindow, "clWindow", RGB(255, 255, 255)},
        {clWindowText, "clWindowText", RGB(0, 0, 0)},
        {clHighlight, "clHighlight", RGB(10, 36, 106)},
        {clInfoBk, "clInfoBk", RGB(255, 255, 225)},
    };
    for (const Case &c : cases) {
        QString ident;
        ASSERT_TRUE(ColorToIdent(c.color, &ident)) << c.name;
        EXPECT_EQ(ident, QLatin1String(c.name));
        TColor back = 0;
        ASSERT_TRUE(IdentToColor(QString::fromLatin1(c.name).toUpper(), &back));
        EXPECT_EQ(back, c.color);
        EXPECT_EQ(ColorToRGB(c.color), c.rgb) << c.name;
    }
    // A system colour has its top byte set; as a signed decimal, 0xFF00000F is -16777201, the form
    // parsed below.
    EXPECT_EQ(TColor(clBtnFace), TColor(qint32(0xFF00000F)));
    EXPECT_EQ(ColorToString(clSilver), QStringLiteral("clSilver"));
    // A colour without a name prints as $ followed by eight hex digits with red in the low byte,
    // so RGB(1, 2, 3) becomes $00030201.
    EXPECT_EQ(ColorToString(RGB(1, 2, 3)), QStringLiteral("$00030201"));
    EXPECT_EQ(StringToColor(QStringLiteral("$00030201")), RGB(1, 2, 3));
    EXPECT_EQ(StringToColor(QStringLiteral("-16777201")), clBtnFace);
    EXPECT_EQ(StringToColor(QStringLiteral("clnone")), clNone);
    // An unknown identifier throws rather than falling back to a default.
    EXPECT_THROW(StringToColor(QStringLiteral("clNoSuchColour")), EConvertError);
}

TEST(Fonts, WindowsNamesMapToInstalledFamiliesAtNinetySixDpi)
{
    EXPECT_EQ(kiv::MapWindowsFontName(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(kiv::MapWindowsFontName(QStringLiteral("times new roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(kiv::MapWindowsFontName(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(kiv::MapWindowsFontName(QStringLiteral("MS Sans Serif")), QStringLiteral("Liberation Sans"));
    // Any name without a mapping falls back to Liberation Sans.
    EXPECT_EQ(kiv::MapWindowsFontName(QStringLiteral("No Such Font 42")), QStringLiteral("Liberation Sans"));

    TFont font;
    // A negative height is the pixel size at 96 dpi: 8 pt is 10.67 px, which rounds to 11; 10 pt
    // gives 13; 12 pt gives 16, as pixelSize confirms.
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Size(), 8);
    font.SetSize(10);
    EXPECT_EQ(font.Height(), -13);
    font.SetSize(12);
    EXPECT_EQ(font.Height(), -16);
    EXPECT_EQ(font.Handle().pixelSize(), 16);
    font.SetHeight(19); // positive: cell height
    const QFontMetrics fm(font.Handle());
    // ascent plus descent is only close to the requested cell height, so one pixel of slack is
    // allowed.
    EXPECT_NEAR(fm.ascent() + fm.descent(), 19, 1);
}

TEST(Canvas, LinesLeaveOutTheirEndPointAndRectanglesCoverLeftToRightMinusOne)
{
    // LineTo draws up to but not including its end point and leaves the pen there. Rectangle and
    // FillRect cover left..right-1 and top..bottom-1, and Rectangle outlines that area in the pen
    // colour around a brush-coloured interior.
    Surface s;
    TCanvas *c = s.c();
    c->Pen()->SetColor(clRed);
    c->MoveTo(2, 2);
    c->LineTo(8, 2);
    EXPECT_EQ(s.at(2, 2), clRed);
    EXPECT_EQ(s.at(7, 2), clRed);
    EXPECT_EQ(s.at(8, 2), clWhite);
    EXPECT_EQ(c->PenPos(), QPoint(8, 2));

    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clBlue);
    c->Rectangle(2, 5, 10, 12); // outline at x 2 and 9, y 5 and 11
    EXPECT_EQ(s.at(2, 5), clBlack);
    EXPECT_EQ(s.at(9, 11), clBlack);
    EXPECT_EQ(s.at(10, 11), clWhite);
    EXPECT_EQ(s.at(9, 12), clWhite);
    EXPECT_EQ(s.at(5, 8), clBlue);

    c->Brush()->SetColor(clLime);
    // This fill covers x 12..14 and y 12..13.
    c->FillRect(TRect(12, 12, 15, 14));
    EXPECT_EQ(s.at(12, 12), clLime);
    EXPECT_EQ(s.at(14, 13), clLime);
    EXPECT_EQ(s.at(15, 13), clWhite);
    EXPECT_EQ(s.at(14, 14), clWhite);

    c->Brush()->SetStyle(bsClear);
    c->FillRect(TRect(0, 0, 2, 2)); // a clear brush fills nothing
    EXPECT_EQ(s.at(0, 0), clWhite);
}

TEST(Canvas, ClipOriginAndSavedStateRestore)
{
    Surface s;
    TCanvas *c = s.c();
    c->Brush()->SetColor(clRed);
    const int saved = c->SaveState();
    // After the origin moves by (5, 5), the logical clip (0, 0, 4, 4) covers device pixels 5..8,
    // so the oversized fill paints only that square.
    c->MoveOrigin(5, 5);
    c->IntersectClipRect(TRect(0, 0, 4, 4));
    c->FillRect(TRect(-5, -5, 20, 20));
    EXPECT_EQ(s.at(4, 4), clWhite);
    EXPECT_EQ(s.at(5, 5), clRed);
    EXPECT_EQ(s.at(8, 8), clRed);
    EXPECT_EQ(s.at(9, 9), clWhite);
    // ClipRect reports logical coordinates. (4, 4, 6, 6) covers logical pixels 4..5, which lie
    // wholly outside 0..3, so it is not visible.
    EXPECT_EQ(c->ClipRect(), TRect(0, 0, 4, 4));
    EXPECT_FALSE(c->RectVisible(TRect(4, 4, 6, 6)));
    // Restoring the saved state drops both the origin and the clip.
    c->RestoreState(saved);
    c->Brush()->SetColor(clBlue);
    c->FillRect(TRect(0, 0, 2, 2));
    EXPECT_EQ(s.at(0, 0), clBlue);
    EXPECT_EQ(c->Origin(), QPoint(0, 0));

    // Pixels 10..11 on each axis are cut out, so the 9..12 fill leaves them white.
    c->ExcludeClipRect(TRect(10, 10, 12, 12));
    c->Brush()->SetColor(clGreen);
    c->FillRect(TRect(9, 9, 13, 13));
    EXPECT_EQ(s.at(9, 9), clGreen);
    EXPECT_EQ(s.at(10, 10), clWhite);
}

TEST(Canvas, CopyRectShiftsPixelsOfTheSameCanvasAndPixelsReadBack)
{
    Surface s;
    TCanvas *c = s.c();
    c->SetPixel(3, 3, clRed);
    c->SetPixel(4, 3, clBlue);
    EXPECT_EQ(c->Pixel(3, 3), clRed);
    // A pixel outside the bitmap reads as -1 rather than failing.
    EXPECT_EQ(c->Pixel(-1, 0), TColor(-1));
    // The sunken button look: (1,1,W-2,H-2) copied one pixel right and down.
    c->CopyRect(TRect(2, 2, 10, 10), c, TRect(1, 1, 9, 9));
    // With a shift of one, source (3, 3) lands at (4, 4) and source (4, 3) at (5, 4).
    EXPECT_EQ(s.at(4, 4), clRed);
    EXPECT_EQ(s.at(5, 4), clBlue);

    TBitmap other(4, 4);
    other.Canvas()->Brush()->SetColor(clYellow);
    other.Canvas()->FillRect(TRect(0, 0, 4, 4));
    // The 4 x 4 bitmap covers device pixels 12..15 on each axis.
    c->Draw(12, 12, &other);
    EXPECT_EQ(s.at(12, 12), clYellow);
    EXPECT_EQ(s.at(15, 15), clYellow);
    EXPECT_EQ(s.at(16, 16), clWhite);
    // StretchDraw scales the 4 x 4 bitmap to 8 x 4 in this rect, so (7, 19) is its last pixel.
    c->StretchDraw(TRect(0, 16, 8, 20), &other);
    EXPECT_EQ(s.at(7, 19), clYellow);

    // A transparent bitmap leaves its transparent colour out (bottom-left pixel by default).
    TBitmap sprite(3, 3);
    sprite.Canvas()->Brush()->SetColor(clFuchsia);
    sprite.Canvas()->FillRect(TRect(0, 0, 3, 3));
    sprite.Canvas()->SetPixel(1, 1, clNavy);
    sprite.SetTransparent(true);
    // The fuchsia corner sets the transparent colour, so only the navy centre reaches the canvas,
    // at (17, 1).
    c->Draw(16, 0, &sprite);
    EXPECT_EQ(s.at(17, 1), clNavy);
    EXPECT_EQ(s.at(16, 0), clWhite);
}

TEST(Canvas, TextOutMovesThePenAndFillsWithASolidBrush)
{
    // A solid brush fills the text cell behind the glyphs, so the cell's top-left corner is
    // yellow. The pen then advances by exactly TextWidth, and the pixel right after the cell stays
    // white.
    Surface s(80, 20);
    TCanvas *c = s.c();
    c->Brush()->SetColor(clYellow);
    const int w = c->TextWidth(QStringLiteral("Hallo"));
    const int h = c->TextHeight(QStringLiteral("Hallo"));
    EXPECT_GT(w, 10);
    EXPECT_GE(h, 12);
    c->TextOut(2, 1, QStringLiteral("Hallo"));
    EXPECT_EQ(c->PenPos(), QPoint(2 + w, 1));
    EXPECT_EQ(s.at(2, 1), clYellow); // background cell
    EXPECT_EQ(s.at(2 + w, 1), clWhite);
}

TEST(DrawText, CalculatesRectanglesWrapsExpandsTabsAndAligns)
{
    TBitmap b(200, 100);
    TCanvas *c = b.Canvas();
    const int lineH = c->TextHeight(QStringLiteral("W"));
    const int wordW = c->TextWidth(QStringLiteral("Wort"));

    struct Case
    {
        QString text;
        int width;
        unsigned flags;
        int lines;
    };
    const Case cases[] = {
        {QStringLiteral("Wort Wort Wort"), wordW + 2, DT_WORDBREAK, 3},
        {QStringLiteral("Wort Wort Wort"), 1000, DT_WORDBREAK, 1},
        {QStringLiteral("eins\r\nzwei\ndrei"), 1000, 0, 3},
        {QStringLiteral("eins\r\nzwei"), 1000, DT_SINGLELINE, 1},
        {QStringLiteral("Wortwortwort"), 10, DT_WORDBREAK, 1}, // a long word is not broken
        {QString(), 100, DT_WORDBREAK, 0},
    };
    // DT_CALCRECT measures without drawing: it returns the text height and sets the rect's bottom.
    // A width of wordW + 2 holds one word per line, both CRLF and LF break lines, DT_SINGLELINE
    // ignores line breaks, and the empty string has no lines.
    for (const Case &k : cases) {
        TRect r(0, 0, k.width, 0);
        const int height = c->DrawText(k.text, r, k.flags | DT_CALCRECT);
        EXPECT_EQ(height, k.lines * lineH) << qPrintable(k.text);
        EXPECT_EQ(r.Height(), k.lines * lineH) << qPrintable(k.text);
    }

    TRect r(0, 0, 0, 0);
    c->DrawText(QStringLiteral("a\tb"), r, DT_CALCRECT | DT_EXPANDTABS);
    EXPECT_GE(r.Width(), 8 * c->Font()->Handle().pixelSize() / 3); // the tab reaches the next stop
    TRect plain(0, 0, 0, 0);
    // Without DT_NOPREFIX the ampersand marks a mnemonic and is not drawn, so the plain
    // measurement is the narrower one.
    c->DrawText(QStringLiteral("&Datei"), plain, DT_CALCRECT);
    TRect noPrefix(0, 0, 0, 0);
    c->DrawText(QStringLiteral("&Datei"), noPrefix, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_LT(plain.Width(), noPrefix.Width());

    // Right alignment and vertical centring of a single line.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clBlack);
    TRect box(0, 0, 200, 100);
    // A vertically centred line starts at (100 - lineH) / 2, and DrawText returns its bottom; for
    // example, lineH = 16 gives 42 + 16 = 58.
    const int offset = c->DrawText(QStringLiteral("IIII"), box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(offset, (100 - lineH) / 2 + lineH);
    // The initial values lie outside the ranges they are compared against, so the first dark pixel
    // (grey below 128) sets every bound.
    int darkLeft = 200, darkTop = 100, darkBottom = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (qGray(b.Image().pixel(x, y)) < 128) {
                darkLeft = std::min(darkLeft, x);
                darkTop = std::min(darkTop, y);
                darkBottom = std::max(darkBottom, y);
            }
        }
    }
    // Right-aligned IIII is narrow, so its ink starts past x = 150, and vertically it stays within
    // one line height of the middle.
    EXPECT_GT(darkLeft, 150);
    EXPECT_GT(darkTop, 100 / 2 - lineH);
    EXPECT_LT(darkBottom, 100 / 2 + lineH);
}

TEST(Bitmap, SavesWindowsBitmapsThroughATemporaryName)
{
    TBitmap b(3, 2);
    b.Canvas()->SetPixel(1, 1, clRed);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bitmap.bmp"));
    // Writes the bitmap to disk, then reads it back into a fresh TBitmap to check the size and one
    // red pixel.
    b.SaveToFile(path);
    TBitmap back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(QRgbToColor(back.Image().pixel(1, 1)), clRed);
    QFile::remove(path);
    EXPECT_THROW(back.LoadFromFile(path), EFOpenError); // a missing file cannot be opened, as in the original
}
