#pragma once
// Builds picture files byte by byte for the decoder tests, independent of the encoders under test.
#include <QByteArray>
#include <QImage>
#include <QList>

#include <functional>
#include <random>

namespace kivtest {

inline void le16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
inline void le32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

struct BmpSpec
{
    int headerSize = 40;       // 12 core, 40 info, 64 OS/2 2.x, 108 V4, 124 V5
    int bitCount = 24;
    quint32 compression = 0;   // 0 RGB, 3 bit fields
    bool topDown = false;
    QList<QRgb> palette;       // written for bitCount <= 8
    quint32 masks[4] = {0, 0, 0, 0};
};

// A BMP file whose pixel (x, y) holds the raw value `value(x, y)`: a palette index up to 8
// bits, the 16- or 32-bit word, or 0xRRGGBB for 24 bits.
inline QByteArray buildBmp(const BmpSpec &s, int w, int h, const std::function<quint32(int, int)> &value)
{
    QByteArray dib;
    if (s.headerSize == 12) {
        le32(dib, 12);
        le16(dib, quint32(w));
        le16(dib, quint32(h));
        le16(dib, 1);
        le16(dib, quint32(s.bitCount));
    } else {
        le32(dib, quint32(s.headerSize));
        le32(dib, quint32(w));
        le32(dib, quint32(s.topDown ? -h : h));
        le16(dib, 1);
        le16(dib, quint32(s.bitCount));
        le32(dib, s.compression);
        le32(dib, 0); // size image
        le32(dib, 2835);
        le32(dib, 2835);
        le32(dib, quint32(s.palette.size()));
        le32(dib, 0);
        if (s.headerSize >= 52 && s.headerSize != 64) {
            for (int i = 0; i < 4; ++i)
                le32(dib, s.masks[i]);
        }
        while (dib.size() < s.headerSize)
            dib.append('\0');
        if (s.headerSize == 40 && s.compression == 3)
            for (int i = 0; i < 3; ++i)
                le32(dib, s.masks[i]);
    }
    for (QRgb c : s.palette) {
        dib.append(char(qBlue(c)));
        dib.append(char(qGreen(c)));
        dib.append(char(qRed(c)));
        if (s.headerSize != 12)
            dib.append('\0');
    }
    const int pixelStart = int(dib.size());
    const int stride = ((w * s.bitCount + 31) / 32) * 4;
    for (int row = 0; row < h; ++row) {
        const int y = s.topDown ? row : h - 1 - row;
        QByteArray line(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const quint32 v = value(x, y);
            if (s.bitCount <= 8) {
                const int bit = x * s.bitCount;
                line[bit / 8] = char(quint8(line[bit / 8]) | (v << (8 - s.bitCount - bit % 8)));
            } else {
                const int bytes = s.bitCount / 8;
                for (int i = 0; i < bytes; ++i)
                    line[x * bytes + i] = char((v >> (8 * i)) & 0xFF);
            }
        }
        dib.append(line);
    }
    QByteArray file("BM");
    le32(file, quint32(14 + dib.size()));
    le32(file, 0);
    le32(file, quint32(14 + pixelStart));
    file.append(dib);
    return file;
}

// A small palette-mode BMP header (40-byte header) followed by the given RLE pixel bytes.
inline QByteArray buildRleBmp(int bitCount, int w, int h, const QList<QRgb> &palette, const QByteArray &rle)
{
    QByteArray file("BM");
    const int headerEnd = 14 + 40 + 4 * int(palette.size());
    le32(file, quint32(headerEnd + rle.size()));
    le32(file, 0);
    le32(file, quint32(headerEnd));
    le32(file, 40);
    le32(file, quint32(w));
    le32(file, quint32(h));
    le16(file, 1);
    le16(file, quint32(bitCount));
    le32(file, bitCount == 8 ? 1 : 2);
    le32(file, quint32(rle.size()));
    le32(file, 0);
    le32(file, 0);
    le32(file, quint32(palette.size()));
    le32(file, 0);
    for (QRgb c : palette) {
        file.append(char(qBlue(c)));
        file.append(char(qGreen(c)));
        file.append(char(qRed(c)));
        file.append('\0');
    }
    file.append(rle);
    return file;
}

// Calls `check` with many damaged copies of `data`: every truncation and seeded byte changes.
// Decoders must survive all of them (the sanitizer build catches bad reads).
inline void forEachDamagedCopy(const QByteArray &data, const std::function<void(const QByteArray &)> &check)
{
    for (qsizetype n = 0; n < data.size(); ++n)
        check(data.first(n));
    std::mt19937 random(1234);
    for (int round = 0; round < 800; ++round) {
        QByteArray copy = data;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const auto at = qsizetype(random() % quint32(copy.size()));
            copy[at] = (random() % 3 == 0) ? char(0xFF) : char(random() & 0xFF);
        }
        check(copy);
    }
}

inline bool sameImage(const QImage &a, const QImage &b)
{
    return a.size() == b.size()
        && a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace kivtest

namespace kivtest {
// Bytes of a string literal that may hold zero bytes (without the terminating zero).
template <size_t N>
QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}
} // namespace kivtest
