/*
 * Converts the framework's 32-bit colour values to and from Qt colours and text. System colours,
 * marked by a high byte of $FF, resolve through GetSysColor to the fixed classic palette, so
 * results do not depend on the running desktop. kColorNames feeds both ColorToIdent and
 * IdentToColor. ColorToString and StringToColor build on those two with a numeric fallback, and
 * the same lookups are registered for TColor at static initialisation.
 */
#include "GraphicsColors.h"

#include "RTLConsts.h"
#include "SysUtils.h"

#include <array>

namespace {

// The classic ("Windows Standard") scheme, which designs made on Windows were painted with.
constexpr std::array<TColor, COLOR_ENDCOLORS + 1> kClassicSysColors = {
    RGB(212, 208, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(212, 208, 200), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(212, 208, 200), // COLOR_ACTIVEBORDER
    RGB(212, 208, 200), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(10, 36, 106),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(212, 208, 200), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(181, 181, 181), // 25 (unused index)
    RGB(0, 0, 128),     // COLOR_HOTLIGHT
    RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200), // COLOR_MENUBAR
};

// One row of the name table, which is searched linearly in both directions.
struct ColorName
{
    TColor color;
    const char *name;
};

// The names the framework writes into files, in its own order (ColorToIdent takes the first match).
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// The bool only forces the lambda to run once at static initialisation, handing
// RegisterIntegerConsts a name-to-value converter built on IdentToColor and a value-to-name one
// built on ColorToIdent.
const bool kColorIdentsRegistered = [] {
    RegisterIntegerConsts<TColor>(
        [](const QString &ident, qint32 &value) {
            TColor c;
            if (!IdentToColor(ident, &c))
                return false;
            value = c;
            return true;
        },
        [](qint32 value, QString &ident) { return ColorToIdent(TColor(value), &ident); });
    return true;
}();

} // namespace

TColor GetSysColor(int index)
{
    // Negative indexes and those above COLOR_ENDCOLORS give black instead of reading past the
    // table; index 25 still returns its table entry.
    if (index < 0 || index > COLOR_ENDCOLORS)
        return clBlack;
    return kClassicSysColors[std::size_t(index)];
}

TColor ColorToRGB(TColor color)
{
    // Only the low byte is the index: clBtnFace, $FF00000F, gives index 15 and so RGB(212, 208,
    // 200), while $FF0000FF is out of range and gives black.
    if ((std::uint32_t(color) & 0xFF000000u) == 0xFF000000u)
        return GetSysColor(int(std::uint32_t(color) & 0xFF));
    // This must come before the mask below, which would turn clNone ($1FFFFFFF) into white,
    // $FFFFFF.
    if (color == clNone || color == clDefault)
        return clBlack;
    return TColor(std::uint32_t(color) & 0x00FFFFFFu);
}

QRgb ColorToQRgb(TColor color)
{
    // qRgb adds full alpha, so the Qt colour is always opaque.
    const TColor c = ColorToRGB(color);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QColor ColorToQColor(TColor color)
{
    return QColor(ColorToQRgb(color));
}

TColor QRgbToColor(QRgb rgb)
{
    // Alpha is dropped; only the red, green and blue channels survive.
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

TColor QColorToColor(const QColor &color)
{
    return RGB(color.red(), color.green(), color.blue());
}

bool ColorToIdent(TColor color, QString *ident)
{
    for (const ColorName &entry : kColorNames) {
        if (entry.color == color) {
            if (ident)
                *ident = QString::fromLatin1(entry.name);
            return true;
        }
    }
    return false;
}

bool IdentToColor(const QString &ident, TColor *color)
{
    for (const ColorName &entry : kColorNames) {
        // The match is case-insensitive but untrimmed: "CLRED" gives clRed, " clRed" does not.
        if (ident.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            if (color)
                *color = entry.color;
            return true;
        }
    }
    return false;
}

QString ColorToString(TColor color)
{
    QString ident;
    if (ColorToIdent(color, &ident))
        return ident;
    // Unnamed values become $ plus eight upper-case hex digits: RGB(1, 2, 3) is "$00030201", and
    // system index 25, which has no name, is "$FF000019".
    return QStringLiteral("$%1").arg(std::uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString &text)
{
    // Names are tried first, so a trimmed "clRed" never reaches the integer parse.
    TColor color = 0;
    if (IdentToColor(text.trimmed(), &color))
        return color;
    QString t = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    // The sign is stripped before the prefix test, so "-$FF" and "-255" both parse, and it is
    // applied only after the range check.
    bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    // Unparseable text and magnitudes beyond 32 bits throw, quoting the untrimmed input.
    if (!ok || value > 0xFFFFFFFFll)
        throw EConvertError(RTLConsts::SInvalidInteger().arg(text));
    if (negative)
        value = -value;
    // Negatives wrap through the unsigned cast: "-16777201" becomes 4294967296 - 16777201 =
    // $FF00000F, which is clBtnFace.
    return TColor(std::uint32_t(std::int64_t(value)));
}
