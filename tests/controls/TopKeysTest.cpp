// Key caps: the 3D geometry, pressed keys, symbols in place of key names, the font fitted to
// the key, the bitmap for texts, and the German names of short cuts.
#include "PictureTestSupport.h"

#include "controls/TopKeys.h"
#include "vcl/GraphicsColors.h"

#include <gtest/gtest.h>

using kivtest::Background;
using kivtest::PixelAt;
using kivtest::Surface;

namespace {

const QRgb body = qRgb(97, 91, 86), shadow = qRgb(183, 176, 166), face = qRgb(239, 233, 222);
const QRgb black = qRgb(0, 0, 0);

std::unique_ptr<TBitmap> paintKey(TKeyButton &key, int x = 0, int y = 0)
{
    auto surface = Surface(key.Width() + x + 4, key.Height() + y + 4);
    surface->Canvas()->Font()->SetName(QStringLiteral("Arial"));
    surface->Canvas()->Font()->SetSize(10);
    key.PaintTo(surface->Canvas(), x, y);
    return surface;
}

} // namespace

TEST(KeyButton, CapGeometryAndPressedFace)
{
    // 60 x 30: b = 5, rounding 9; the top face spans (5, 1, 55, 24), pressed (6, 2, 56, 25).
    TKeyButton key;
    key.SetBounds(0, 0, 60, 30);
    EXPECT_EQ(key.Color(), clSilver);
    EXPECT_TRUE(key.AutoFont());
    auto up = paintKey(key, 3, 2);
    auto at = [&](TBitmap &s, int x, int y) { return PixelAt(s, x + 3, y + 2); };
    EXPECT_EQ(at(*up, 30, 12), face);
    EXPECT_EQ(at(*up, 2, 12), body);     // left of the face, above the diagonal
    EXPECT_EQ(at(*up, 57, 20), shadow);  // right of the face, below the diagonal
    EXPECT_EQ(at(*up, 30, 27), shadow);
    EXPECT_EQ(at(*up, 30, 0), black);    // the outline
    EXPECT_EQ(at(*up, 30, 29), black);
    EXPECT_EQ(at(*up, 0, 15), black);
    EXPECT_EQ(at(*up, 59, 15), black);
    EXPECT_EQ(at(*up, 54, 12), body);    // the face's outline
    EXPECT_EQ(at(*up, 55, 12), shadow);
    EXPECT_EQ(at(*up, 30, 23), body);
    EXPECT_EQ(PixelAt(*up, 1, 1), Background); // outside the key

    key.SetDown(true); // offset 5 div 3 = 1
    auto down = paintKey(key, 3, 2);
    EXPECT_EQ(at(*down, 55, 12), body);
    EXPECT_EQ(at(*down, 30, 23), face);
    EXPECT_EQ(at(*down, 5, 12), body);
    EXPECT_EQ(at(*down, 57, 20), shadow);
}

TEST(KeyButton, KeyNameSwitchesSymbols)
{
    TKeyButton key;
    const struct
    {
        const char *write, *label, *read;
        bool symbols;
    } cases[] = {
        {"!Enter", "Enter", "!Enter", true},
        {"!", "!", "!", false}, // a lone "!" is an exclamation mark
        {"Enter", "Enter", "Enter", false},
        {"!!", "!", "!!", true},
        {"", "", "", false},
    };
    for (const auto &c : cases) {
        key.SetKeyName(QString::fromUtf8(c.write));
        EXPECT_EQ(key.Label(), QString::fromUtf8(c.label)) << c.write;
        EXPECT_EQ(key.KeyName(), QString::fromUtf8(c.read)) << c.write;
        EXPECT_EQ(key.DrawAsSymbol(), c.symbols) << c.write;
    }
    ASSERT_EQ(SymbolKeys().size(), 12);
    EXPECT_EQ(SymbolKeys().at(8).Name, QStringLiteral("RÜCK"));
    EXPECT_EQ(SymbolKeys().at(6).Program, SymbolKeys().at(4).Program); // "Nach oben" as "Oben"
}

TEST(KeyButton, SymbolsAreDrawnScaledToTheFont)
{
    TKeyButton key;
    key.SetBounds(0, 0, 80, 40);
    key.SetAutoFont(false);
    key.SetKeyName(QStringLiteral("!Enter"));
    auto surface = Surface(90, 50);
    TCanvas *canvas = surface->Canvas();
    canvas->Font()->SetName(QStringLiteral("Arial"));
    canvas->Font()->SetSize(8); // pen width 1
    const double scale = canvas->TextHeight(QStringLiteral("W")) / 23.0;
    const int advance = int(std::lround(22 * scale));
    EXPECT_EQ(key.LabelWidth(canvas), advance);
    EXPECT_EQ(key.KeyWidth(canvas), advance + 40 / 3 + 2);
    key.PaintTo(canvas, 0, 0);

    // Origin of the label: the margins left over by the label, b = 6.
    const int ox = (80 - advance) / 2;
    const int oy = (40 - 6 - canvas->TextHeight(QStringLiteral("Enter"))) / 2;
    auto p = [&](double x, double y) {
        return PixelAt(*surface, ox + int(std::lround(x * scale)), oy + int(std::lround(y * scale)));
    };
    EXPECT_EQ(p(12, 12), black);  // the horizontal stroke
    EXPECT_EQ(p(20, 8), black);   // the vertical stroke
    EXPECT_EQ(p(5, 12), black);   // inside the arrow head
    EXPECT_EQ(p(12, 17), face);   // below the stroke
    EXPECT_EQ(p(15, 5), face);

    // Two symbols in one label, and text around a symbol.
    key.SetKeyName(QStringLiteral("!ObenUnten"));
    EXPECT_EQ(key.LabelWidth(canvas), 2 * int(std::lround(18 * scale)));
    key.SetKeyName(QStringLiteral("!Umsch+Tab"));
    EXPECT_EQ(key.LabelWidth(canvas), int(std::lround(23 * scale)) + canvas->TextWidth(QStringLiteral("+"))
                                          + int(std::lround(30 * scale)));
    // A letter whose upper case is longer ("ß" is "SS") does not shift where symbols are found.
    key.SetKeyName(QStringLiteral("!ßTab"));
    EXPECT_EQ(key.LabelWidth(canvas), canvas->TextWidth(QStringLiteral("ß")) + int(std::lround(30 * scale)));
    // Without "!" the same label is text, character by character.
    key.SetKeyName(QStringLiteral("Umsch+Tab"));
    int textWidth = 0;
    for (QChar c : QStringLiteral("Umsch+Tab"))
        textWidth += canvas->TextWidth(QString(c));
    EXPECT_EQ(key.LabelWidth(canvas), textWidth);
}

TEST(KeyButton, AutoFontTakesTheLargestSizeThatLeavesMargins)
{
    TKeyButton key;
    key.SetBounds(0, 0, 70, 36); // b = 6
    key.SetKeyName(QStringLiteral("Strg"));
    auto surface = paintKey(key);
    TCanvas *canvas = surface->Canvas();
    const int size = canvas->Font()->Size();
    auto fits = [&](int s) {
        canvas->Font()->SetSize(s);
        const int mx = (70 - key.LabelWidth(canvas)) / 2;
        const int my = (36 - 6 - canvas->TextHeight(QStringLiteral("Strg"))) / 2;
        return mx > 6 + 5 && my > 1;
    };
    EXPECT_GE(size, 8);
    EXPECT_TRUE(fits(size));
    EXPECT_FALSE(fits(size + 1));
}

TEST(KeyButton, RenderKeyBitmapFitsTheLabel)
{
    auto bitmap = RenderKeyBitmap(QStringLiteral("!Links"), QStringLiteral("Arial"), 10, true);
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->Font()->SetName(QStringLiteral("Arial"));
    probe.Canvas()->Font()->SetSize(10);
    const int symbolWidth = int(std::lround(18 * probe.Canvas()->TextHeight(QStringLiteral("W")) / 23.0));
    EXPECT_EQ(bitmap->Width(), symbolWidth + 2 + probe.Canvas()->TextWidth(QStringLiteral("m")));
    EXPECT_EQ(bitmap->Height(), int(std::lround(1.4 * probe.Canvas()->TextHeight(QStringLiteral("j")))));
    const QImage image = bitmap->Image();
    EXPECT_EQ(image.pixel(image.width() / 2, 0) | 0xFF000000, black);
    EXPECT_EQ(image.pixel(0, image.height() / 2) | 0xFF000000, black);
    EXPECT_EQ(image.pixel(2, image.height() / 3) | 0xFF000000, body);
}

TEST(KeyButton, ShortCutNames)
{
    const struct
    {
        TShortCut shortCut;
        const char *name;
    } cases[] = {
        {TShortCut(scCtrl | 'C'), "Strg+C"},
        {TShortCut(int(scShift) | int(VK_TAB)), "Umsch+Tab"},
        {TShortCut(int(scAlt) | int(VK_F4)), "Alt+F4"},
        {TShortCut(scShift | scCtrl | VK_RETURN), "Umsch+Strg+Enter"},
        {VK_LEFT, "Links"},
        {VK_BACK, "Rück"},
        {VK_SPACE, "Leertaste"},
        {TShortCut(int(scShift) | int(VK_SHIFT)), "Umsch"},
        {TShortCut(int(scCtrl) | int(VK_CONTROL)), "Strg"},
        {TShortCut(int(scAlt) | int(VK_MENU)), "Alt"},
        {'7', "7"},
        // Keys without a letter keep their modifiers and have a name on the cap.
        {TShortCut(int(scCtrl) | int(VK_OEM_PLUS)), "Strg++"},
        {TShortCut(int(scCtrl) | int(VK_OEM_MINUS)), "Strg+-"},
        {TShortCut(int(scShift) | int(VK_OEM_COMMA)), "Umsch+,"},
        {VK_OEM_PERIOD, "."},
        {VK_OEM_4, "ß"},
        {TShortCut(int(scCtrl) | int(VK_ADD)), "Strg+Num +"},
        {VK_MULTIPLY, "Num *"},
        {VK_DIVIDE, "Num /"},
        {VK_PAUSE, "Pause"},
        {TShortCut(int(scAlt) | int(VK_SNAPSHOT)), "Alt+Druck"},
        {VK_NUMLOCK, "Num"},
        {TShortCut(int(scShift) | 0x7C), "Umsch+F13"},
        {0x87, "F24"},
        {0x88, ""},
        {0, ""},
        {TShortCut(scCtrl), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortCutKeyName(c.shortCut), QString::fromUtf8(c.name)) << c.name;
}
