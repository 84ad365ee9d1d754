/*
 * Converts between single-byte Windows-1252 text and UTF-16, one code unit per byte. Bytes below
 * 0x80 and from 0xA0 upward keep their value, and the 32 bytes in between go through a table,
 * which is searched linearly on the way back.
 */
#include "AnsiText.h"

namespace {

// Characters of the bytes 0x80..0x9F; the rest of 1252 equals Latin-1.
constexpr char16_t high1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString AnsiToString(const char *data, qsizetype length)
{
    // The result always has as many characters as there are input bytes.
    QString result(length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < length; ++i) {
        const uchar b = uchar(data[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? high1252[b - 0x80] : char16_t(b);
    }
    return result;
}

int AnsiCodeOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (high1252[i] == c)
            return 0x80 + i;
    return -1;
}

QByteArray StringToAnsi(const QString &text, bool *exact)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    bool ok = true;
    // Works on UTF-16 units, so a character outside the BMP becomes two "?" bytes.
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = AnsiCodeOf(in[i]);
        if (code < 0)
            ok = false;
        result[i] = char(code < 0 ? '?' : code);
    }
    if (exact)
        *exact = ok;
    return result;
}

// An empty string counts as ANSI text.
bool IsAnsiText(const QString &text)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (in[i] >= 0x80 && AnsiCodeOf(in[i]) < 0)
            return false;
    return true;
}
