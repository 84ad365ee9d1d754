/*
 * Exception keeps its message as a QString and hands out a UTF-8 copy through what(), and Abort
 * throws the silent EAbort. The rest parses identifiers, integers and blanks by the framework's
 * own rules rather than by locale-aware Qt conversion.
 */
#include "SysUtils.h"

const char *Exception::what() const noexcept
{
    // The UTF-8 copy is built on first use and kept. SetMessage clears it, so the next call
    // rebuilds it from the new text.
    if (FUtf8.isEmpty())
        FUtf8 = FMessage.toUtf8();
    return FUtf8.constData();
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation abgebrochen"));
}

static bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsValidIdent(const QString &ident)
{
    // The first character must be a letter or "_". The loop checks it again, which is harmless.
    if (ident.isEmpty() || !isIdentStart(ident.at(0)))
        return false;
    for (QChar c : ident) {
        const ushort u = c.unicode();
        if (!isIdentStart(c) && !(u >= '0' && u <= '9'))
            return false;
    }
    return true;
}

namespace kiv {

namespace {

// Gives 0 to 15 for an ASCII hex digit and -1 for anything else; StrToInt treats -1 as a failed
// parse.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

int StrToInt(QStringView text, bool *ok)
{
    *ok = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only U+0020 is skipped here, so a leading tab already makes the text invalid.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    // A lone "x" counts as a hex prefix, like "$", so "x1F" parses as 31.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Text with nothing after the blanks, sign or prefix ("", "-", "$") fails with *ok false.
    if (i >= n)
        return 0;
    quint64 value = 0;
    for (; i < n; ++i) {
        const int digit = hex ? hexDigit(text[i]) : (text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0' : -1);
        if (digit < 0)
            return 0;
        value = value * (hex ? 16 : 10) + quint64(digit);
        // Decimal input may reach 0x80000000 so that "-2147483648" passes: it is not above the
        // limit here, it is negative at the next check, and 0u - 0x80000000 gives INT_MIN. The
        // positive "2147483648" is rejected at the next check.
        if (hex ? value > 0xFFFFFFFFull : value > 0x80000000ull)
            return 0;
    }
    if (!hex && !negative && value > 0x7FFFFFFFull)
        return 0;
    *ok = true;
    // Hexadecimal values fill all 32 bits ("$FFFFFFFF" is -1).
    const auto bits = static_cast<quint32>(value);
    // The sign is applied to the unsigned 32-bit pattern, so "-$1" gives 0xFFFFFFFF, which is -1.
    const auto result = static_cast<qint32>(negative ? 0u - bits : bits);
    return result;
}

int StrToIntDef(QStringView text, int defaultValue)
{
    bool ok = false;
    const int value = StrToInt(text, &ok);
    return ok ? value : defaultValue;
}

QString Trim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to U+0020 counts as blank, so control characters such as tab, CR and LF
    // are stripped as well.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace kiv
