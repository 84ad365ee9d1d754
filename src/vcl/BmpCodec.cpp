/*
 * Decodes BMP files and the DIB part of icon images into QImage, and encodes images back into both
 * forms. decodeBmp checks the file header and calls readDibHeader, which folds the OS/2 and
 * Windows header layouts into one DibHeader and fills default masks. It then reads the palette and
 * picks the RLE or uncompressed decoder. decodeIconDib uses the same header and palette path with
 * the height halved, and applies the AND mask afterwards. The encoders write bottom-up rows:
 * 24-bit, or 32-bit with bit fields, for files, and always 32-bit with a mask for icons.
 */
#include "vcl/BmpCodec.h"

#include <QList>

#include <bit>
#include <vector>

namespace kiv {
namespace {

constexpr quint32 BI_RGB = 0;
constexpr quint32 BI_RLE8 = 1;
constexpr quint32 BI_RLE4 = 2;
constexpr quint32 BI_BITFIELDS = 3;
constexpr quint32 BI_ALPHABITFIELDS = 6;

constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
constexpr int kV4HeaderSize = 108;

const QString kInvalidBitmap = QStringLiteral("Bitmap ist ungültig");

// Yields a null image, so decoders can return it directly; readDibHeader ignores the image and
// returns false instead.
QImage bitmapFailure(QString *error, const char *why)
{
    return decodeFailure(error, kInvalidBitmap + QStringLiteral(" (") + QLatin1String(why) + QLatin1Char(')'));
}

struct DibHeader
{
    int headerSize = 0;
    // Width and height are 64-bit so that products such as width × bitCount and rows × stride do
    // not overflow.
    qint64 width = 0;
    qint64 height = 0; // always positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = BI_RGB;
    quint32 sizeImage = 0;
    quint32 clrUsed = 0;
    quint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool core = false;      // 12-byte OS/2 1.x header: 16-bit sizes, 3-byte palette entries
    bool os2v2 = false;     // OS/2 2.x header: compression 3 and 4 mean other things
};

// One channel of a bit-field pixel, widened to 8 bits the way the Windows display engine does
// it: narrower fields repeat their top bits below themselves (5 bits 0x1F give 0xFF, 0x10 gives
// 0x84), wider ones keep their top 8 bits.
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    int length = 0;

    // Example: mask 0x03E0 gives shift 5 and length 5; a zero mask leaves length 0, so value()
    // yields 0.
    explicit Channel(quint32 m = 0) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            length = std::bit_width(m >> shift);
        }
    }
    // Example: a 3-bit value 5 shifts to 0xA0, then ORs in 0x14 and 0x16 to reach 0xB6; a 10-bit
    // value keeps its top 8 bits by shifting right 2.
    int value(quint32 pixel) const
    {
        if (!length)
            return 0;
        const quint32 v = (pixel & mask) >> shift;
        if (length >= 8)
            return int(v >> (length - 8));
        quint32 widened = v << (8 - length);
        for (int filled = length; filled < 8; filled += length)
            widened |= widened >> length;
        return int(widened & 0xFF);
    }
};

// These are the Windows header layouts; other sizes up to 64 are read as OS/2 2.x.
bool isWindowsHeaderSize(int size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Reads the header at the cursor (and the colour masks that follow a 40-byte header); the
// cursor ends where the palette begins.
bool readDibHeader(ByteCursor &c, DibHeader &h, QString *error)
{
    const qsizetype start = c.pos();
    if (!c.has(4)) {
        bitmapFailure(error, "Kopf fehlt");
        return false;
    }
    const quint32 size = c.u32();
    // The size field has already been read, hence the +4: the declared header must fit in what is
    // left and be at least the 12-byte core size.
    if (size > quint32(c.remaining() + 4) || size < 12) {
        bitmapFailure(error, "Kopfgröße");
        return false;
    }
    h.headerSize = int(size);
    if (size == kCoreHeaderSize) {
        h.core = true;
        h.width = c.u16();
        h.height = c.u16();
        c.u16(); // planes
        h.bitCount = c.u16();
    } else if (size >= 16 && (isWindowsHeaderSize(int(size)) || size <= 64 || size > 124)) {
        h.os2v2 = !isWindowsHeaderSize(int(size)) && size <= 64;
        // Fields beyond the declared size are zero, as OS/2 2.x headers may stop early.
        QByteArray fields(64, '\0');
        const QByteArrayView raw = c.bytes(qMin<qsizetype>(size, 64) - 4);
        std::copy(raw.begin(), raw.end(), fields.begin());
        ByteCursor f(fields);
        h.width = f.i32();
        const qint32 height = f.i32();
        // A negative height marks top-down rows; 64 bits let the most negative 32-bit height be
        // negated without overflow.
        h.topDown = height < 0;
        h.height = height < 0 ? -qint64(height) : qint64(height);
        f.u16(); // planes
        h.bitCount = f.u16();
        h.compression = f.u32();
        h.sizeImage = f.u32();
        f.u32(); // horizontal resolution
        f.u32(); // vertical resolution
        h.clrUsed = f.u32();
        f.u32(); // important colours
        // OS/2 2.x headers carry no masks in these places.
        if (!h.os2v2 && size >= 52) {
            h.masks[0] = f.u32();
            h.masks[1] = f.u32();
            h.masks[2] = f.u32();
            if (size >= 56)
                h.masks[3] = f.u32();
        }
    } else {
        bitmapFailure(error, "Kopftyp");
        return false;
    }
    // Skips whatever the declared header holds beyond the 64 bytes parsed.
    if (!c.seek(start + size)) {
        bitmapFailure(error, "Kopf zu kurz");
        return false;
    }

    if (h.os2v2 && (h.compression == 3 || h.compression == 4)) {
        bitmapFailure(error, "OS/2-Komprimierung wird nicht unterstützt");
        return false;
    }
    const bool bitFields = !h.os2v2 && (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS);
    // Only a 40-byte header is followed by separate masks; larger Windows headers carry them
    // inside.
    if (bitFields && size == kInfoHeaderSize) {
        const int count = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
        if (!c.has(4 * count)) {
            bitmapFailure(error, "Farbmasken fehlen");
            return false;
        }
        for (int i = 0; i < count; ++i)
            h.masks[i] = c.u32();
    }

    switch (h.bitCount) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
    default:
        bitmapFailure(error, "Farbtiefe");
        return false;
    }
    const bool ok = h.compression == BI_RGB
        || (h.compression == BI_RLE8 && h.bitCount == 8)
        || (h.compression == BI_RLE4 && h.bitCount == 4)
        || (bitFields && (h.bitCount == 16 || h.bitCount == 32));
    if (!ok) {
        bitmapFailure(error, "Komprimierung");
        return false;
    }
    // RLE streams only run bottom-up.
    if (h.topDown && (h.compression == BI_RLE8 || h.compression == BI_RLE4)) {
        bitmapFailure(error, "komprimierte Zeilen von oben nach unten");
        return false;
    }
    if (!imageSizeAcceptable(h.width, h.height)) {
        bitmapFailure(error, "Bildgröße");
        return false;
    }
    if (bitFields && !h.masks[0] && !h.masks[1] && !h.masks[2])
        h.compression = BI_RGB; // writers that declare bit fields but leave them empty
    if (h.compression == BI_RGB) {
        // Plain 16-bit pixels are 5-5-5 and plain 32-bit pixels are 8-8-8 in the low three bytes.
        if (h.bitCount == 16) {
            h.masks[0] = 0x7C00; h.masks[1] = 0x03E0; h.masks[2] = 0x001F;
        } else if (h.bitCount == 32) {
            h.masks[0] = 0xFF0000; h.masks[1] = 0x00FF00; h.masks[2] = 0x0000FF;
        }
        h.masks[3] = 0; // the fourth byte of plain 32-bit pixels is not alpha in a BMP
    }
    return true;
}

int paletteCapacity(const DibHeader &h)
{
    // Example: 4 bits give 16 entries; 16, 24 and 32 bits give none.
    return h.bitCount <= 8 ? (1 << h.bitCount) : 0;
}

// Number of palette entries stored in the file (colour tables of deeper bitmaps are skipped).
qint64 storedPaletteEntries(const DibHeader &h)
{
    if (h.core)
        return paletteCapacity(h);
    if (h.clrUsed)
        return h.clrUsed;
    return paletteCapacity(h);
}

QList<QRgb> readPalette(ByteCursor &c, const DibHeader &h, qsizetype limit)
{
    const int entrySize = h.core ? 3 : 4;
    // Entries are read only as far as they fit before limit, and never beyond the capacity. The
    // cursor stops after the entries read, not after the whole stored table.
    const qint64 available = qMax<qint64>(0, (limit - c.pos()) / entrySize);
    const qint64 count = qMin<qint64>(qMin<qint64>(storedPaletteEntries(h), paletteCapacity(h)), available);
    QList<QRgb> palette;
    palette.reserve(paletteCapacity(h));
    for (qint64 i = 0; i < count; ++i) {
        const quint8 b = c.u8(), g = c.u8(), r = c.u8();
        if (entrySize == 4)
            c.u8();
        palette.append(qRgb(r, g, b));
    }
    // Indices beyond a short colour table show black, as the display driver does.
    while (palette.size() < paletteCapacity(h))
        palette.append(qRgb(0, 0, 0));
    return palette;
}

// Rows are padded to a multiple of 4 bytes. Example: width 5 at 24 bits is 120 bits, so the stride
// is 16 bytes, of which rowBytesUsed counts 15.
qint64 rowStride(const DibHeader &h)
{
    return ((h.width * h.bitCount + 31) / 32) * 4;
}

qint64 rowBytesUsed(const DibHeader &h)
{
    return (h.width * h.bitCount + 7) / 8;
}

// Uncompressed or bit-field pixels into an ARGB32 image; alpha only when channels[3] has a mask
// (or, for icons, the fourth byte carries it).
QImage decodeUncompressed(const DibHeader &h, const QList<QRgb> &palette, QByteArrayView bits,
                          bool fourthByteIsAlpha, bool *usesAlpha, QString *error)
{
    const qint64 stride = rowStride(h);
    // The last row needs only its used bytes, so a file may end without its final padding.
    // Example: two rows of stride 16 and 15 used bytes need 31 bytes.
    if (bits.size() < (h.height - 1) * stride + rowBytesUsed(h))
        return bitmapFailure(error, "Bilddaten zu kurz");

    QImage image(int(h.width), int(h.height), QImage::Format_ARGB32);
    if (image.isNull())
        return bitmapFailure(error, "kein Speicher");
    const quint32 alphaMask = fourthByteIsAlpha ? 0xFF000000u : h.masks[3];
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(alphaMask);
    bool anyAlpha = false;
    const int w = int(h.width);
    const int bpp = h.bitCount;

    for (qint64 fileRow = 0; fileRow < h.height; ++fileRow) {
        const uchar *src = reinterpret_cast<const uchar *>(bits.data()) + fileRow * stride;
        const int y = int(h.topDown ? fileRow : h.height - 1 - fileRow);
        QRgb *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (bpp <= 8) {
            // Indices are packed from the most significant bits. Example: at 4 bits, x = 3 gives
            // shift 0, the low nibble of byte 1. The palette always holds 1 << bpp entries, so
            // every index has a colour.
            const int perByte = 8 / bpp;
            const int valueMask = (1 << bpp) - 1;
            for (int x = 0; x < w; ++x) {
                const int shift = 8 - bpp * (1 + x % perByte);
                dst[x] = palette.at((src[x / perByte] >> shift) & valueMask);
            }
        } else if (bpp == 24) {
            for (int x = 0; x < w; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
        } else {
            for (int x = 0; x < w; ++x) {
                quint32 v;
                if (bpp == 16) {
                    // Pixels are little-endian.
                    v = quint32(src[0] | (src[1] << 8));
                    src += 2;
                } else {
                    v = quint32(src[0]) | (quint32(src[1]) << 8) | (quint32(src[2]) << 16) | (quint32(src[3]) << 24);
                    src += 4;
                }
                const int a = alphaMask ? alpha.value(v) : 255;
                anyAlpha = anyAlpha || (alphaMask && a != 0);
                dst[x] = qRgba(red.value(v), green.value(v), blue.value(v), a);
            }
        }
    }
    // An alpha channel that is zero everywhere was never meant as transparency.
    if (alphaMask && !anyAlpha) {
        for (int y = 0; y < image.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] |= 0xFF000000u;
        }
    }
    if (usesAlpha)
        *usesAlpha = alphaMask && anyAlpha;
    return image;
}

// RLE8 and RLE4 pixels. Pixels the stream skips (end of line, delta moves, early end) keep
// colour index 0. Rows run bottom-up.
QImage decodeRle(const DibHeader &h, const QList<QRgb> &palette, QByteArrayView bits, QString *error)
{
    const int w = int(h.width);
    const int rows = int(h.height);
    // Indices are kept bottom-up, zero-filled, so skipped pixels show palette entry 0.
    std::vector<quint8> indices(size_t(w) * size_t(rows), 0);
    const bool rle4 = h.compression == BI_RLE4;
    ByteCursor c(bits);
    int x = 0, row = 0; // row counts from the bottom
    // Positions outside the image are dropped but x still advances, so a run past the row's end is
    // clipped rather than wrapped into the next row.
    auto put = [&](int index) {
        if (x < w && row < rows)
            indices[size_t(row) * size_t(w) + size_t(x)] = quint8(index);
        ++x;
    };
    bool done = false;
    // Stops at an end-of-bitmap code, after the last row, or when fewer than two bytes remain.
    while (!done && row < rows && c.has(2)) {
        const int count = c.u8();
        const int value = c.u8();
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++row;
            break;
        case 1: // end of bitmap
            done = true;
            break;
        case 2: // delta
            if (!c.has(2)) {
                done = true;
                break;
            }
            x += c.u8();
            // Because rows count from the bottom, a delta moves right and up on screen.
            row += c.u8();
            break;
        default: { // absolute run of `value` pixels, padded to a 16-bit boundary
            // Example: RLE4 with value 5 reads 3 bytes and then skips one pad byte; RLE8 with
            // value 4 reads 4 bytes and skips none.
            const int bytes = rle4 ? (value + 1) / 2 : value;
            const QByteArrayView run = c.bytes(bytes);
            if (run.size() != bytes) {
                done = true;
                break;
            }
            for (int i = 0; i < value; ++i) {
                const quint8 b = quint8(run[rle4 ? i / 2 : i]);
                put(rle4 ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            if (bytes & 1)
                c.skip(1);
            break;
        }
        }
    }

    QImage image(w, rows, QImage::Format_ARGB32);
    if (image.isNull())
        return bitmapFailure(error, "kein Speicher");
    for (int r = 0; r < rows; ++r) {
        // Row 0 of the buffer is the bottom line of the image.
        QRgb *dst = reinterpret_cast<QRgb *>(image.scanLine(rows - 1 - r));
        const quint8 *src = indices.data() + size_t(r) * size_t(w);
        for (int i = 0; i < w; ++i)
            dst[i] = palette.at(src[i]);
    }
    return image;
}

} // namespace

QImage decodeBmp(QByteArrayView file, QString *error, BmpDetails *details)
{
    ByteCursor c(file);
    // Needs the full 14-byte file header and the "BM" signature.
    if (!c.has(kFileHeaderSize) || file[0] != 'B' || file[1] != 'M')
        return bitmapFailure(error, "keine BMP-Datei");
    c.skip(2);
    c.u32(); // file size: often wrong in real files, never trusted
    c.u32(); // reserved
    const quint32 offBits = c.u32();

    DibHeader h;
    if (!readDibHeader(c, h, error))
        return {};
    const qsizetype paletteStart = c.pos();
    const int entrySize = h.core ? 3 : 4;
    const qint64 paletteEnd = paletteStart + storedPaletteEntries(h) * entrySize;

    // The pixel offset must lie inside the file and after the headers; files that leave it 0
    // have their pixels right after the colour table.
    qint64 bitsOffset = offBits;
    if (offBits == 0)
        bitsOffset = paletteEnd;
    if (bitsOffset < paletteStart || bitsOffset > file.size())
        return bitmapFailure(error, "Datenoffset");

    // The palette is read only up to the pixel offset, so an offset inside the stored table cuts
    // it short and the missing entries show black.
    const QList<QRgb> palette = readPalette(c, h, qsizetype(bitsOffset));
    QByteArrayView bits = file.sliced(qsizetype(bitsOffset));

    bool usesAlpha = false;
    QImage image;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        // sizeImage only trims the RLE stream, and only when it is set and smaller than the data
        // present.
        if (h.sizeImage && h.sizeImage < quint64(bits.size()))
            bits = bits.first(h.sizeImage);
        image = decodeRle(h, palette, bits, error);
    } else {
        image = decodeUncompressed(h, palette, bits, false, &usesAlpha, error);
    }
    if (image.isNull())
        return {};
    // Details are filled in only when decoding succeeds.
    if (details) {
        details->headerSize = h.headerSize;
        details->bitCount = h.bitCount;
        details->compression = h.compression;
        details->topDown = h.topDown;
        details->usesAlpha = usesAlpha;
    }
    return toDrawingFormat(image);
}

// Icon DIBs have no file header: the data starts with the DIB header, and only uncompressed or
// bit-field pixels are accepted. For 32-bit BI_RGB the fourth byte is taken as alpha, unlike in a
// BMP file.
QImage decodeIconDib(QByteArrayView dib, QString *error, int *bitCount)
{
    ByteCursor c(dib);
    DibHeader h;
    if (!readDibHeader(c, h, error))
        return {};
    if (h.compression != BI_RGB && h.compression != BI_BITFIELDS)
        return bitmapFailure(error, "Symbol komprimiert");
    // The header's height covers the colour bitmap and the mask.
    h.height /= 2;
    // A stored height of 1 halves to 0 and is rejected.
    if (h.height <= 0)
        return bitmapFailure(error, "Bildgröße");
    const qsizetype paletteStart = c.pos();
    const QList<QRgb> palette = readPalette(c, h, dib.size());
    // Pixels start after the whole stored table, even when readPalette kept fewer entries.
    const qint64 bitsStart = paletteStart + storedPaletteEntries(h) * (h.core ? 3 : 4);
    if (bitsStart > dib.size())
        return bitmapFailure(error, "Farbtabelle zu kurz");
    const QByteArrayView bits = dib.sliced(qsizetype(bitsStart));

    bool usesAlpha = false;
    QImage image = decodeUncompressed(h, palette, bits, h.bitCount == 32 && h.compression == BI_RGB,
                                      &usesAlpha, error);
    if (image.isNull())
        return {};
    if (bitCount)
        *bitCount = h.bitCount;

    // The AND mask: 1 bits are transparent. A 32-bit icon with its own alpha ignores it; a
    // missing mask leaves the icon opaque.
    const qint64 colourBytes = rowStride(h) * h.height;
    // One bit per pixel, rows padded to 4 bytes. Example: width 16 gives 4 bytes, and width 33
    // gives 8.
    const qint64 maskStride = ((h.width + 31) / 32) * 4;
    // The mask is applied only when every mask row is present.
    if (!usesAlpha && bits.size() >= colourBytes + maskStride * h.height) {
        const uchar *mask = reinterpret_cast<const uchar *>(bits.data()) + colourBytes;
        for (qint64 r = 0; r < h.height; ++r) {
            const uchar *m = mask + r * maskStride;
            // Mask rows follow the same row order as the colour rows.
            QRgb *dst = reinterpret_cast<QRgb *>(image.scanLine(int(h.topDown ? r : h.height - 1 - r)));
            for (int x = 0; x < int(h.width); ++x)
                if (m[x / 8] & (0x80 >> (x % 8)))
                    dst[x] = 0;
        }
    }
    return toDrawingFormat(image);
}

QByteArray encodeBmp(const QImage &source)
{
    if (source.isNull())
        return {};
    // Images with transparency get a 32-bit bit-field V4 header; all others get a 24-bit 40-byte
    // header.
    const bool alpha = hasTransparentPixels(source);
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const int bpp = alpha ? 32 : 24;
    const int headerSize = alpha ? kV4HeaderSize : kInfoHeaderSize;
    // Example: width 3 at 24 bits is 72 bits, so the stride is 12 bytes: 9 of pixels and 3 of
    // padding.
    const quint32 stride = quint32(((qint64(w) * bpp + 31) / 32) * 4);
    const quint32 pixelBytes = stride * quint32(h);
    const quint32 offBits = kFileHeaderSize + headerSize;

    QByteArray out;
    out.reserve(int(offBits + pixelBytes));
    out.append("BM");
    putU32(out, offBits + pixelBytes);
    putU32(out, 0);
    putU32(out, offBits);
    putU32(out, quint32(headerSize));
    putU32(out, quint32(w));
    putU32(out, quint32(h));
    putU16(out, 1);
    putU16(out, quint16(bpp));
    putU32(out, alpha ? BI_BITFIELDS : BI_RGB);
    putU32(out, pixelBytes);
    putU32(out, 0); // resolution
    putU32(out, 0);
    putU32(out, 0); // colours used
    putU32(out, 0); // important colours
    if (alpha) {
        putU32(out, 0x00FF0000);
        putU32(out, 0x0000FF00);
        putU32(out, 0x000000FF);
        putU32(out, 0xFF000000);
        putU32(out, 0x73524742); // colour space "sRGB"
        // The V4 header's remaining bytes, after the 40-byte base, four masks and the colour space
        // tag, are zero.
        out.append(QByteArray(kV4HeaderSize - 60, '\0'));
    }
    // Rows are written bottom-up, matching the positive height in the header.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const qsizetype rowStart = out.size();
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            if (alpha)
                out.append(char(qAlpha(line[x])));
        }
        // Pads each row to its stride; 32-bit rows need no padding.
        out.append(QByteArray(qsizetype(stride) - (out.size() - rowStart), '\0'));
    }
    return out;
}

// Writes a 40-byte header with double the height, 32-bit BI_RGB pixels whose fourth byte is alpha,
// and then an AND mask. decodeIconDib reads such data back with that byte as alpha. Colour rows
// need no padding at 32 bits.
QByteArray encodeIconDib(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const quint32 maskStride = quint32(((w + 31) / 32) * 4);
    QByteArray out;
    putU32(out, kInfoHeaderSize);
    putU32(out, quint32(w));
    putU32(out, quint32(h * 2));
    putU16(out, 1);
    putU16(out, 32);
    putU32(out, BI_RGB);
    putU32(out, quint32(w * h * 4) + maskStride * quint32(h));
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            out.append(char(qAlpha(line[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray row(qsizetype(maskStride), '\0');
        // Only fully transparent pixels set their mask bit; partly transparent ones rely on the
        // alpha byte.
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(quint8(row[x / 8]) | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

} // namespace kiv
