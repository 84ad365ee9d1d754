#pragma once
// Windows font names and sizes on this system. Designs name Windows fonts and size them for
// 96 dpi; this unit holds the one table that maps those names to installed families and turns the
// framework's font height into a Qt pixel size, so layout does not depend on the screen's dpi.
#include <QFont>
#include <QString>

namespace kiv {

// The installed family that stands in for a Windows font name (case-insensitive); names that
// are neither in the table nor installed fall back to the sans-serif stand-in.
QString MapWindowsFontName(const QString &windowsName);

// A QFont for a framework font. `height` follows the framework: negative = character height
// (em size) in pixels, positive = cell height (ascent + descent), 0 = the default size.
QFont CreateWindowsFont(const QString &windowsName, int height, bool bold, bool italic, bool underline,
                        bool strikeOut);

// Pixel height for a point size at 96 dpi, rounded as the framework does (-MulDiv(size, 96, 72)).
int PointSizeToHeight(int pointSize, int pixelsPerInch = 96);
int HeightToPointSize(int height, int pixelsPerInch = 96);

} // namespace kiv
