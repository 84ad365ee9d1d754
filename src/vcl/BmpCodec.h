#pragma once
// Device-independent bitmaps: BMP files and the bare DIBs inside icons.
//
// Reads every layout Windows and OS/2 wrote: core (12-byte) and OS/2 2.x headers, the
// Windows headers up to version 5; 1, 2, 4, 8, 16, 24 and 32 bits per pixel; uncompressed,
// RLE8, RLE4 and bit-field pixels; bottom-up and top-down rows. Every size and offset is
// checked against the bytes present before it is used.
#include "vcl/ImageCodecSupport.h"

namespace kiv {

struct BmpDetails
{
    int headerSize = 0;
    int bitCount = 0;
    quint32 compression = 0; // BI_RGB 0, BI_RLE8 1, BI_RLE4 2, BI_BITFIELDS 3, BI_ALPHABITFIELDS 6
    bool topDown = false;
    bool usesAlpha = false; // a bit-field alpha mask carried real transparency
};

// A whole BMP file ("BM" file header first). Returns RGB32, or premultiplied ARGB when the
// file has an alpha mask with real transparency.
QImage decodeBmp(QByteArrayView file, QString *error = nullptr, BmpDetails *details = nullptr);

// A DIB as stored in an icon resource: header, palette and pixels, the header's height
// covering the colour bitmap and the AND mask below it. The mask makes pixels transparent
// unless a 32-bit image carries its own alpha.
QImage decodeIconDib(QByteArrayView dib, QString *error = nullptr, int *bitCount = nullptr);

// A BMP file of the image: 24-bit uncompressed when opaque, otherwise 32-bit with an alpha
// bit-field mask (version 4 header), rows bottom-up.
QByteArray encodeBmp(const QImage &image);

// An icon DIB (32-bit colour with alpha plus the AND mask), as ICO files embed it.
QByteArray encodeIconDib(const QImage &image);

} // namespace kiv
