#include "WinFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <cmath>

namespace kiv {

namespace {

// One row of the name table: the Windows name, matched case-insensitively, and the family returned
// for it.
struct FontAlias
{
    const char *windowsName;
    const char *family;
};

// fonts-liberation is metric-compatible with Arial, Times New Roman and Courier New; the others
// are the closest shapes among the installed families.
constexpr FontAlias kFontTable[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Tahoma", "DejaVu Sans Condensed"},
    {"Verdana", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
};

constexpr const char *kFallbackFamily = "Liberation Sans";
constexpr int kDefaultHeight = -11; // 8 points at 96 dpi

// Ratio em size / cell height of a family, measured once.
double emPerCellHeight(const QString &family)
{
    // Filled lazily per family name, so each family is measured only on its first request.
    static QHash<QString, double> cache;
    auto it = cache.constFind(family);
    if (it != cache.constEnd())
        return *it;
    QFont probe(family);
    // Measured at 1000 px so the ratio keeps its precision; for example, ascent plus descent of
    // 1150 gives 1000/1150 ≈ 0.87.
    probe.setPixelSize(1000);
    QFontMetricsF metrics(probe);
    const double cell = metrics.ascent() + metrics.descent();
    // A zero cell from a font without metrics gives ratio 1, so the height is then used unchanged.
    const double ratio = cell > 0 ? 1000.0 / cell : 1.0;
    cache.insert(family, ratio);
    return ratio;
}

} // namespace

QString MapWindowsFontName(const QString &windowsName)
{
    // Surrounding blanks are dropped, so " Arial " still matches the table.
    const QString name = windowsName.trimmed();
    for (const FontAlias &alias : kFontTable) {
        if (name.compare(QLatin1String(alias.windowsName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(alias.family);
    }
    // The table wins over the database, so an installed Arial still maps to Liberation Sans; an
    // empty name skips the database lookup.
    if (!name.isEmpty() && QFontDatabase::hasFamily(name))
        return name;
    return QString::fromLatin1(kFallbackFamily);
}

QFont CreateWindowsFont(const QString &windowsName, int height, bool bold, bool italic, bool underline,
                        bool strikeOut)
{
    const QString family = MapWindowsFontName(windowsName);
    QFont font(family);
    if (height == 0)
        height = kDefaultHeight;
    // Negative heights are em sizes and are used directly. Positive heights are cell heights and
    // are scaled to em: with ratio 0.87, height 23 gives lround(20.01) = 20.
    int pixelSize = height < 0 ? -height : int(std::lround(height * emPerCellHeight(family)));
    // The clamp keeps a tiny positive height that rounds to 0 at a valid pixel size.
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    // GDI places glyphs at whole-pixel advances without kerning; keep text widths comparable.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int PointSizeToHeight(int pointSize, int pixelsPerInch)
{
    // MulDiv rounds half away from zero.
    const long long num = static_cast<long long>(pointSize) * pixelsPerInch;
    // Adding 36 (half of 72) before the integer division rounds half away from zero. For 8 pt at
    // 96 dpi, 768 gives (768+36)/72 = 11, and the result is -11, an em height.
    const long long rounded = num >= 0 ? (num + 36) / 72 : -((-num + 36) / 72);
    return -int(rounded);
}

int HeightToPointSize(int height, int pixelsPerInch)
{
    // Zero or negative dpi returns 0 instead of dividing by it.
    if (pixelsPerInch <= 0)
        return 0;
    // The height is negated so the usual negative em height gives a positive size: -11 at 96 dpi
    // gives 792, and (792+48)/96 = 8.
    const long long num = -static_cast<long long>(height) * 72;
    const long long half = pixelsPerInch / 2;
    return int(num >= 0 ? (num + half) / pixelsPerInch : -((-num + half) / pixelsPerInch));
}

} // namespace kiv
