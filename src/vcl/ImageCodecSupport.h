#pragma once
// Shared pieces of the picture decoders: a bounds-checked little-endian reader, the size limit
// every decoder applies before it allocates, and the one conversion into the pixel formats that
// are cheap to draw.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace kiv {

// Largest picture (in pixels) a decoder will allocate. Headers are outside input: a few bytes
// may claim any size, so every decoder checks this before it makes the image.
inline constexpr qint64 kMaxImagePixels = qint64(1) << 26;

inline bool imageSizeAcceptable(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= 65535 && height <= 65535
        && width * height <= kMaxImagePixels;
}

// Reads little-endian values from a byte range. Reading past the end yields 0 and marks the
// cursor failed instead of touching memory outside the range.
class ByteCursor
{
public:
    explicit ByteCursor(QByteArrayView data, qsizetype pos = 0) : m_data(data), m_pos(pos) {}

    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }
    bool has(qsizetype n) const { return n >= 0 && remaining() >= n; }
    bool failed() const { return m_failed; }
    bool atEnd() const { return remaining() == 0; }

    bool seek(qsizetype pos)
    {
        if (pos < 0 || pos > m_data.size()) {
            m_failed = true;
            return false;
        }
        m_pos = pos;
        return true;
    }
    bool skip(qsizetype n) { return has(n) ? (m_pos += n, true) : (m_failed = true, false); }

    quint8 u8()
    {
        if (!has(1)) return fail();
        return quint8(m_data[m_pos++]);
    }
    quint16 u16()
    {
        if (!has(2)) return fail();
        const quint16 v = quint16(quint8(m_data[m_pos]) | (quint8(m_data[m_pos + 1]) << 8));
        m_pos += 2;
        return v;
    }
    quint32 u32()
    {
        if (!has(4)) return fail();
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | quint8(m_data[m_pos + i]);
        m_pos += 4;
        return v;
    }
    qint16 i16() { return qint16(u16()); }
    qint32 i32() { return qint32(u32()); }

    // The next n bytes, or an empty view (and failed) when fewer remain.
    QByteArrayView bytes(qsizetype n)
    {
        if (!has(n)) {
            m_failed = true;
            return {};
        }
        const QByteArrayView v = m_data.sliced(m_pos, n);
        m_pos += n;
        return v;
    }

private:
    quint8 fail()
    {
        m_failed = true;
        m_pos = m_data.size();
        return 0;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

// Little-endian writers for the encoders.
inline void putU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
inline void putU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Converts a decoded picture into the format it is drawn from: RGB32 when every pixel is
// opaque, premultiplied ARGB otherwise. Done once when a picture is loaded.
QImage toDrawingFormat(const QImage &image);

// True when some pixel of the image is not fully opaque.
bool hasTransparentPixels(const QImage &image);

// Sets *error (when given) and returns a null image; keeps decoder exits short.
inline QImage decodeFailure(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return {};
}

} // namespace kiv
