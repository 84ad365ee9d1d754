/*
 * Reads and writes icon files: decodeIcoImages walks the directory after the six-byte header and
 * decodes each entry as a PNG or an icon DIB, decodeIco picks one of the results, and encodeIco
 * writes a single-entry file. Failing entries are skipped, and only the last failure message is
 * kept.
 */
#include "vcl/IcoCodec.h"

#include "vcl/BmpCodec.h"
#include "vcl/PngCodec.h"

#include <cstdlib>

namespace kiv {

bool decodeIcoImages(QByteArrayView data, std::vector<IconImage> *images, QString *error)
{
    images->clear();
    const QString invalid = QStringLiteral("Symbol ist ungültig");
    if (!looksLikeIco(data)) {
        decodeFailure(error, invalid);
        return false;
    }
    ByteCursor c(data, 4);
    const int count = c.u16();
    QString lastError;
    // Stops early when fewer 16-byte entries exist than count claims.
    for (int i = 0; i < count && c.has(16); ++i) {
        c.skip(6); // width, height, colour count, reserved, planes
        const int bitCount = c.u16();
        const quint32 size = c.u32();
        const quint32 offset = c.u32();
        // The checks are ordered so nothing wraps: with 1000 bytes, offset 900 and size 200, 200 >
        // 100 rejects the entry.
        if (offset > quint64(data.size()) || size > quint64(data.size()) - offset || size == 0) {
            lastError = invalid + QStringLiteral(" (Eintrag außerhalb der Datei)");
            continue;
        }
        const QByteArrayView entry = data.sliced(offset, size);
        IconImage icon;
        QString entryError;
        if (looksLikePng(entry)) {
            icon.image = decodePng(entry, &entryError);
            icon.bitCount = 32;
        } else {
            icon.image = decodeIconDib(entry, &entryError, &icon.bitCount);
            // Falls back to the directory's bit count when the DIB gives none.
            if (icon.bitCount == 0)
                icon.bitCount = bitCount;
        }
        if (icon.image.isNull()) {
            lastError = entryError;
            continue;
        }
        images->push_back(std::move(icon));
    }
    if (images->empty()) {
        decodeFailure(error, lastError.isEmpty() ? invalid : lastError);
        return false;
    }
    return true;
}

QImage decodeIco(QByteArrayView data, QString *error)
{
    std::vector<IconImage> images;
    if (!decodeIcoImages(data, &images, error))
        return {};
    const IconImage *best = nullptr;
    int bestDistance = 0;
    for (const IconImage &icon : images) {
        // 16 x 16 and 48 x 48 both score 32, so the deeper one wins; full ties keep the earlier
        // entry.
        const int distance = std::abs(icon.image.width() - 32) + std::abs(icon.image.height() - 32);
        if (!best || distance < bestDistance || (distance == bestDistance && icon.bitCount > best->bitCount)) {
            best = &icon;
            bestDistance = distance;
        }
    }
    // best is set here, since success above means at least one image.
    return best->image;
}

QByteArray encodeIco(const QImage &image)
{
    if (image.isNull())
        return {};
    const bool small = image.width() <= 256 && image.height() <= 256;
    const QByteArray body = small ? encodeIconDib(image) : encodePng(image);
    QByteArray out;
    putU16(out, 0);
    putU16(out, 1);
    putU16(out, 1);
    // A size byte of 0 stands for 256 or more.
    out.append(char(image.width() >= 256 ? 0 : image.width()));
    out.append(char(image.height() >= 256 ? 0 : image.height()));
    out.append('\0'); // colour count
    out.append('\0');
    putU16(out, 1);
    putU16(out, 32);
    putU32(out, quint32(body.size()));
    // The body follows the 6-byte header and the single 16-byte entry.
    putU32(out, 6 + 16);
    out.append(body);
    return out;
}

} // namespace kiv
