#pragma once
// A short motion-JPEG video in an AVI file, written by the tests that need a video: every
// frame a plain colour, so a picture of it can be checked by its pixels.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QtEndian>

namespace kivtest {

namespace avi {

inline void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
inline void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline QByteArray chunk(const char *id, const QByteArray &data)
{
    QByteArray out(id, 4);
    put32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}
inline QByteArray list(const char *type, const QByteArray &data)
{
    return chunk("LIST", QByteArray(type, 4) + data);
}

} // namespace avi

// Frames of Width x Height in the given colours, FramesPerSecond each second.
inline QByteArray MjpegAvi(int Width, int Height, const QList<QColor> &Frames, int FramesPerSecond = 10)
{
    using namespace avi;
    QList<QByteArray> jpegs;
    for (const QColor &colour : Frames) {
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        jpegs << jpeg;
    }
    const quint32 count = quint32(jpegs.size());
    QByteArray avih;
    put32(avih, 1000000 / FramesPerSecond);
    put32(avih, 0);
    put32(avih, 0);
    put32(avih, 0x10); // has an index
    put32(avih, count);
    put32(avih, 0);
    put32(avih, 1);
    put32(avih, 0);
    put32(avih, quint32(Width));
    put32(avih, quint32(Height));
    for (int i = 0; i < 4; ++i)
        put32(avih, 0);
    QByteArray strh("vidsMJPG", 8);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    put32(strh, 0);
    put32(strh, 1);
    put32(strh, quint32(FramesPerSecond));
    put32(strh, 0);
    put32(strh, count);
    put32(strh, 0);
    put32(strh, 0xFFFFFFFF);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    put16(strh, quint16(Width));
    put16(strh, quint16(Height));
    QByteArray strf;
    put32(strf, 40);
    put32(strf, quint32(Width));
    put32(strf, quint32(Height));
    put16(strf, 1);
    put16(strf, 24);
    strf += QByteArray("MJPG", 4);
    put32(strf, quint32(Width * Height * 3));
    for (int i = 0; i < 4; ++i)
        put32(strf, 0);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi;
    QByteArray idx1;
    for (const QByteArray &jpeg : jpegs) {
        idx1 += QByteArray("00dc", 4);
        put32(idx1, 0x10);
        put32(idx1, quint32(4 + movi.size())); // from the "movi" type
        put32(idx1, quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", idx1);
    return chunk("RIFF", body);
}

} // namespace kivtest
