/*
 * Pixel-format helpers shared by the picture decoders.
 */
#include "vcl/ImageCodecSupport.h"

namespace kiv {

bool hasTransparentPixels(const QImage &image)
{
    // Images without an alpha channel are opaque by definition, so no scan is needed.
    if (image.isNull() || !image.hasAlphaChannel())
        return false;
    // Other alpha formats are converted once so every scanline can be read as QRgb.
    const QImage argb = image.format() == QImage::Format_ARGB32
            || image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

QImage toDrawingFormat(const QImage &image)
{
    if (image.isNull())
        return image;
    const QImage::Format wanted
        = hasTransparentPixels(image) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Returns the input itself when it already has the wanted format.
    return image.format() == wanted ? image : image.convertToFormat(wanted);
}

} // namespace kiv
