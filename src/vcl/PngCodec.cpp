/*
 * Decodes and encodes PNG pictures with Qt's image reader and writer working on in-memory buffers.
 * Decoding checks the signature and the header's size before any pixel is read, and each failure
 * leaves through decodeFailure with a German message. Encoding picks a format with or without
 * alpha by looking at the picture's pixels.
 */
#include "vcl/PngCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace kiv {

QImage decodePng(QByteArrayView data, QString *error)
{
    const QString invalid = QStringLiteral("PNG-Bild ist ungültig");
    if (!looksLikePng(data))
        return decodeFailure(error, invalid);
    QByteArray bytes = data.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // size() reads only the header, so an oversized picture is refused before memory for its
    // pixels is taken.
    const QSize size = reader.size();
    if (!imageSizeAcceptable(size.width(), size.height()))
        return decodeFailure(error, invalid + QStringLiteral(" (Bildgröße)"));
    QImage image;
    if (!reader.read(&image))
        return decodeFailure(error, invalid + QStringLiteral(" (") + reader.errorString() + QLatin1Char(')'));
    return toDrawingFormat(image);
}

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Only pictures that actually have transparent pixels are written with an alpha channel.
    const QImage::Format format = hasTransparentPixels(image) ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return writer.write(image.convertToFormat(format)) ? bytes : QByteArray();
}

} // namespace kiv
