/*
 * Wraps a QByteArray and reads little-endian integers, IEEE floats and 80-bit extended values at a
 * moving position. Each read calls Need first, so a short stream throws EReadError instead of
 * reading past the end. SetData replaces the bytes and resets the position to 0. ReadBytes returns
 * a pointer into the held array, which stays usable until SetData replaces it. The ByteOutput
 * functions append the same kinds in the same byte order, so a value written by Extended reads
 * back through ReadExtended.
 */
#pragma once
// Bounds-checked little-endian reading from bytes in memory. Every read states how many bytes
// it needs first; a count beyond the remaining bytes raises EReadError, so a broken or hostile
// stream never reads past its end or allocates what it does not contain.
#include "RTLConsts.h"
#include "SysUtils.h"

#include <QByteArray>
#include <cmath>
#include <cstring>

class TByteInput
{
public:
    TByteInput() = default;
    explicit TByteInput(QByteArray data) { SetData(std::move(data)); }

    void SetData(QByteArray data)
    {
        FData = std::move(data);
        // The pointer is taken after the move, so it points into FData's own buffer; reading
        // through uchar keeps bytes above 0x7F from turning negative.
        FBytes = reinterpret_cast<const uchar *>(FData.constData());
        FSize = FData.size();
        FPos = 0;
    }
    const QByteArray &Data() const { return FData; }
    qsizetype Position() const { return FPos; }
    void SetPosition(qsizetype pos)
    {
        // A position equal to the size is allowed: it is the end, where AtEnd is true and any
        // further read throws.
        if (pos < 0 || pos > FSize)
            throw EReadError(RTLConsts::SReadError());
        FPos = pos;
    }
    qsizetype Size() const { return FSize; }
    qsizetype Remaining() const { return FSize - FPos; }
    bool AtEnd() const { return FPos >= FSize; }

    void Need(qint64 count) const
    {
        // Negative counts are rejected as well, so a negative length taken from the stream cannot
        // move the position backwards.
        if (count < 0 || count > qint64(FSize - FPos))
            throw EReadError(RTLConsts::SReadError());
    }
    // A count read from the stream that announces `count` elements of `unit` bytes each.
    void NeedCount(qint64 count, qint64 unit) const
    {
        // Dividing the remaining bytes by unit, instead of multiplying count by unit, cannot
        // overflow. For example, 1000 elements of 4 bytes with 3999 bytes left gives 3999 / 4 =
        // 999, which is below 1000, so it throws. unit must be positive.
        if (count < 0 || count > qint64(FSize - FPos) / unit)
            throw EReadError(RTLConsts::SStreamTooShort().arg(count * unit).arg(FSize - FPos));
    }

    // Checks like ReadByte but leaves the position where it is.
    quint8 PeekByte() const
    {
        Need(1);
        return FBytes[FPos];
    }
    quint8 ReadByte()
    {
        Need(1);
        return FBytes[FPos++];
    }
    qint8 ReadInt8() { return qint8(ReadByte()); }
    // The signed reads reinterpret the unsigned little-endian bits, so 0xFFFF read as Int16 gives
    // -1.
    qint16 ReadInt16() { return qint16(readLE<quint16>()); }
    qint32 ReadInt32() { return qint32(readLE<quint32>()); }
    qint64 ReadInt64() { return qint64(readLE<quint64>()); }
    float ReadSingle()
    {
        // The bits are copied with memcpy, so the exact pattern, NaN payloads included, reaches
        // the float.
        const quint32 bits = readLE<quint32>();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    double ReadDouble()
    {
        const quint64 bits = readLE<quint64>();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // 80-bit extended: 64-bit mantissa with explicit integer bit, 15-bit exponent, sign.
    long double ReadExtended()
    {
        // Bytes 0 to 7 hold the mantissa, lowest byte first; bytes 8 and 9 hold the sign bit and
        // the 15-bit exponent. For 1.0 the mantissa is 0x8000000000000000 and the exponent is
        // 16383, so ldexp(2^63, 16383 - 16383 - 63) gives 1.
        Need(10);
        quint64 mantissa = 0;
        for (int i = 7; i >= 0; --i)
            mantissa = (mantissa << 8) | FBytes[FPos + i];
        const quint16 se = quint16(FBytes[FPos + 8] | (FBytes[FPos + 9] << 8));
        FPos += 10;
        const bool negative = se & 0x8000;
        const int exponent = se & 0x7FFF;
        long double value;
        if (exponent == 0x7FFF)
            value = (mantissa << 1) ? NAN : INFINITY;
        else if (exponent == 0 && mantissa == 0)
            value = 0;
        else
            value = std::ldexp(static_cast<long double>(mantissa), (exponent ? exponent : 1) - 16383 - 63);
        return negative ? -value : value;
    }
    // Pointer to the next `count` bytes, which are consumed.
    const char *ReadBytes(qint64 count)
    {
        Need(count);
        // The pointer refers to FData's storage, not to a copy.
        const char *p = reinterpret_cast<const char *>(FBytes + FPos);
        FPos += qsizetype(count);
        return p;
    }
    void Skip(qint64 count) { ReadBytes(count); }

private:
    template <typename T>
    T readLE()
    {
        // The loop starts at the highest byte and shifts down, so the first byte in the stream
        // ends up least significant.
        Need(sizeof(T));
        T v = 0;
        for (int i = int(sizeof(T)) - 1; i >= 0; --i)
            v = T((v << 8) | FBytes[FPos + i]);
        FPos += qsizetype(sizeof(T));
        return v;
    }

    QByteArray FData;
    // Cached FData.constData(); FPos stays within 0..FSize.
    const uchar *FBytes = nullptr;
    qsizetype FSize = 0;
    qsizetype FPos = 0;
};

// Little-endian writing of the same value kinds.
namespace ByteOutput {

inline void Int16(QByteArray &out, qint16 v)
{
    // Low byte first, matching ReadInt16.
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
inline void Int32(QByteArray &out, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((quint32(v) >> (8 * i)) & 0xFF));
}
inline void Int64(QByteArray &out, qint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((quint64(v) >> (8 * i)) & 0xFF));
}
inline void Single(QByteArray &out, float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    Int32(out, qint32(bits));
}
inline void Double(QByteArray &out, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    Int64(out, qint64(bits));
}
// Mirrors ReadExtended. For 1.0, frexp gives 0.5 with exp 1, so biased is 16383 and the mantissa
// is 2^63. A negative zero keeps only its sign bit in se.
inline void Extended(QByteArray &out, long double value)
{
    quint64 mantissa = 0;
    quint16 se = 0;
    if (std::signbit(value))
        se = 0x8000;
    const long double a = std::fabs(value);
    if (std::isnan(value)) {
        se |= 0x7FFF;
        // Quiet NaN: the integer bit plus the top fraction bit.
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        se |= 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (a != 0) {
        int exp = 0;
        const long double frac = std::frexp(a, &exp); // a = frac * 2^exp, frac in [0.5, 1)
        int biased = exp - 1 + 16383;
        // frac lies in [0.5, 1), so scaling by 2^64 puts its top bit at bit 63, the explicit
        // integer bit.
        long double scaled = std::ldexp(frac, 64);
        // Below the smallest normal exponent, the mantissa is shifted right by 1 - biased bits and
        // stored with exponent 0. The reader scales such values with exponent 1, so they come back
        // unchanged.
        if (biased <= 0) { // denormal
            scaled = std::ldexp(frac, 64 + biased - 1);
            biased = 0;
        }
        mantissa = quint64(scaled);
        se |= quint16(biased);
    }
    Int64(out, qint64(mantissa));
    Int16(out, qint16(se));
}

} // namespace ByteOutput
