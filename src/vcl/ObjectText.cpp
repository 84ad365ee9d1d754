/*
 * Converts component streams between the binary form (a filer signature followed by tagged values)
 * and the readable text of nested object ... end blocks. BinaryToText walks the bytes recursively,
 * one method per grammar level, and appends indented text to a buffer. TextToBinary runs
 * TextParser, a tokenizer that keeps one token of look-ahead, and feeds a TWriter in the same
 * recursive shape. Both directions count nested objects, lists and collections against MaxNesting
 * and throw on malformed input. ObjectTextToBinaries accepts several top-level objects in one text
 * and returns one stream for each.
 */
#include "ObjectText.h"

#include "AnsiText.h"
#include "ByteInput.h"
#include "Filer.h"
#include "RTLConsts.h"
#include "Windows1252.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace RTLConsts;

namespace {

// The most string characters on one output line before the string is split with " +".
constexpr int LineLength = 64;
// Objects, lists and collections nested deeper than this make either direction throw instead of
// recursing further.
constexpr int MaxNesting = 200;

// ---------------------------------------------------------------------------------------------
// Number formatting

void normaliseExponent(std::string &s)
{
    // Rewrites the exponent with an upper-case E, no '+' and no leading zeros: "1e+05" becomes
    // "1E5" and "2.5e-07" becomes "2.5E-7"; a bare "e+00" keeps one zero.
    const size_t e = s.find_first_of("eE");
    if (e == std::string::npos)
        return;
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0')
        exponent.erase(0, 1);
    s = mantissa + "E" + (negative ? "-" : "") + exponent;
}

// Shortest text that reads back as exactly the same 80-bit value; always with "." or exponent.
std::string formatExtended(long double v)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    char buf[80];
    // Starts at 15 significant digits and adds digits until the text reads back equal; if 21
    // digits still differ, the 21-digit text is kept.
    for (int prec = 15; prec <= 21; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*Lg", prec, v);
        if (std::strtold(buf, nullptr) == v)
            break;
    }
    std::string s = buf;
    normaliseExponent(s);
    // A whole number such as 3 prints as "3", which would read back as an integer, so ".0" makes
    // it "3.0"; "1E20" already has its E.
    if (s.find_first_of(".E") == std::string::npos)
        s += ".0";
    return s;
}

std::string formatDouble(double v)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same value; no
    // ".0" is needed because the caller appends 'd', which makes the parser read a float.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    std::string s(buf, r.ptr);
    normaliseExponent(s);
    return s;
}

std::string formatSingle(float v)
{
    if (std::isnan(v) || std::isinf(v))
        return formatDouble(v);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    std::string s(buf, r.ptr);
    normaliseExponent(s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Binary to text

class BinaryToText
{
public:
    BinaryToText(const QByteArray &binary, TTextFormChars chars) : in(binary), readable(chars == TTextFormChars::Readable)
    {
        out.reserve(binary.size() * 2 + 64);
    }

    QByteArray run()
    {
        // The four signature bytes must match before anything else is read.
        const char *sig = in.ReadBytes(4);
        if (std::memcmp(sig, FilerSignature, 4) != 0)
            throw EReadError(SInvalidImage());
        convertObject();
        return std::move(out);
    }

private:
    TByteInput in;
    QByteArray out;
    const bool readable;
    // Indentation steps of two spaces each.
    int level = 0;
    // Nesting of objects, lists and collections; enter() raises and checks it, and each such block
    // lowers it again when its closing vaNull has been read.
    int depth = 0;

    void put(const char *s) { out.append(s); }
    void put(const char *s, qsizetype n) { out.append(s, n); }
    void put(char c) { out.append(c); }
    void put(const std::string &s) { out.append(s.data(), qsizetype(s.size())); }
    void putInt(qint64 v)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr - buf);
    }
    void indent()
    {
        for (int i = 0; i < level; ++i)
            out.append("  ", 2);
    }
    void newLine()
    {
        out.append('\n');
        indent();
    }
    void enter()
    {
        if (++depth > MaxNesting)
            throw EReadError(SNestingTooDeep());
    }
    void putShortString()
    {
        // The length is a single byte, so names and identifiers hold at most 255 bytes.
        const quint8 n = in.ReadByte();
        put(in.ReadBytes(n), n);
    }
    // A vaNull byte ends each property list, child list, value list and collection.
    bool endOfList() const { return in.PeekByte() == vaNull; }
    void readListEnd()
    {
        if (in.ReadByte() != vaNull)
            throw EReadError(SInvalidImage());
    }
    qint32 readInteger()
    {
        switch (in.ReadByte()) {
        case vaInt8: return in.ReadInt8();
        case vaInt16: return in.ReadInt16();
        case vaInt32: return in.ReadInt32();
        default: throw EReadError(SInvalidPropertyValue());
        }
    }

    void convertObject()
    {
        enter();
        int childPos = 0;
        quint8 flags = 0;
        // A prefix byte has its high nibble all set, and its low nibble carries the filer flags;
        // with ffChildPos an integer position follows.
        if ((in.PeekByte() & 0xF0) == 0xF0) {
            flags = in.ReadByte() & 0x0F;
            if (flags & ffChildPos)
                childPos = readInteger();
        }
        indent();
        if (flags & ffInherited)
            put("inherited ");
        else if (flags & ffInline)
            put("inline ");
        else
            put("object ");
        // The class name is read before the object name but written after it, giving "Name:
        // Class"; an empty name gives the class alone.
        const quint8 classLength = in.ReadByte();
        const char *className = in.ReadBytes(classLength);
        const quint8 nameLength = in.ReadByte();
        if (nameLength) {
            put(in.ReadBytes(nameLength), nameLength);
            put(": ");
        }
        put(className, classLength);
        if (flags & ffChildPos) {
            put(" [");
            putInt(childPos);
            put(']');
        }
        put('\n');
        ++level;
        // Properties come first, then a vaNull, then the child objects, then a second vaNull.
        while (!endOfList())
            convertProperty();
        readListEnd();
        while (!endOfList())
            convertObject();
        readListEnd();
        --level;
        indent();
        put("end\n");
        --depth;
    }

    void convertProperty()
    {
        indent();
        putShortString();
        put(" = ");
        convertValue();
        put('\n');
    }

    void convertValue()
    {
        const quint8 type = in.ReadByte();
        switch (type) {
        case vaList:
            enter();
            put('(');
            ++level;
            while (!endOfList()) {
                newLine();
                convertValue();
            }
            readListEnd();
            --level;
            put(')');
            --depth;
            return;
        case vaInt8: putInt(in.ReadInt8()); return;
        case vaInt16: putInt(in.ReadInt16()); return;
        case vaInt32: putInt(in.ReadInt32()); return;
        case vaInt64: putInt(in.ReadInt64()); return;
        case vaExtended: put(formatExtended(in.ReadExtended())); return;
        case vaSingle:
            put(formatSingle(in.ReadSingle()));
            put('s');
            return;
        // The scaled 64-bit value is printed as it is; TextToBinary rounds the number and passes
        // it to Currency::FromScaled, so the text keeps the scaled value rather than the amount.
        case vaCurrency:
            putInt(in.ReadInt64());
            put('c');
            return;
        case vaDate:
            put(formatDouble(in.ReadDouble()));
            put('d');
            return;
        case vaString: {
            const quint8 n = in.ReadByte();
            putByteString(in.ReadBytes(n), n);
            return;
        }
        case vaLString: {
            const qint32 n = in.ReadInt32();
            in.NeedCount(n, 1);
            putByteString(in.ReadBytes(n), n);
            return;
        }
        case vaWString: {
            const qint32 n = in.ReadInt32();
            in.NeedCount(n, 2);
            // Code units are stored low byte first: bytes 0x41 0x00 become 'A'.
            const char *p = in.ReadBytes(qint64(n) * 2);
            QString s(n, Qt::Uninitialized);
            char16_t *d = reinterpret_cast<char16_t *>(s.data());
            for (qint32 i = 0; i < n; ++i)
                d[i] = char16_t(uchar(p[2 * i]) | (uchar(p[2 * i + 1]) << 8));
            putWideString(s);
            return;
        }
        case vaUTF8String: {
            const qint32 n = in.ReadInt32();
            in.NeedCount(n, 1);
            putWideString(QString::fromUtf8(in.ReadBytes(n), n));
            return;
        }
        case vaIdent: putShortString(); return;
        case vaFalse: put("False"); return;
        case vaTrue: put("True"); return;
        case vaNil: put("nil"); return;
        case vaNull: put("Null"); return;
        case vaBinary: {
            qint32 n = in.ReadInt32();
            in.NeedCount(n, 1);
            const uchar *p = reinterpret_cast<const uchar *>(in.ReadBytes(n));
            static const char hex[] = "0123456789ABCDEF";
            put('{');
            ++level;
            while (n > 0) {
                newLine();
                // Hex at 32 bytes (64 digits) per indented line: 40 bytes give one line of 64
                // digits and one of 16; no bytes give "{}".
                const int chunk = n >= 32 ? 32 : n;
                for (int i = 0; i < chunk; ++i) {
                    out.append(hex[p[i] >> 4]);
                    out.append(hex[p[i] & 15]);
                }
                p += chunk;
                n -= chunk;
            }
            --level;
            put('}');
            return;
        }
        case vaSet: {
            put('[');
            bool first = true;
            while (true) {
                // Element names are short strings up to a zero length byte, so an empty set prints
                // as "[]".
                const quint8 n = in.ReadByte();
                if (!n)
                    break;
                if (!first)
                    put(", ");
                first = false;
                put(in.ReadBytes(n), n);
            }
            put(']');
            return;
        }
        case vaCollection:
            enter();
            put('<');
            ++level;
            while (!endOfList()) {
                newLine();
                put("item");
                const quint8 next = in.PeekByte();
                // An integer before an item's list is its order, written as "item [n]".
                if (next == vaInt8 || next == vaInt16 || next == vaInt32) {
                    put(" [");
                    putInt(readInteger());
                    put(']');
                }
                if (in.ReadByte() != vaList)
                    throw EReadError(SInvalidImage());
                put('\n');
                ++level;
                while (!endOfList())
                    convertProperty();
                readListEnd();
                --level;
                indent();
                put("end");
            }
            readListEnd();
            --level;
            put('>');
            --depth;
            return;
        default:
            throw EReadError(SInvalidPropertyValue());
        }
    }

    // In readable text, a character other than ASCII stands as itself when it is visible;
    // blanks, controls and format characters keep their #n codes.
    static bool visibleBeyondAscii(char32_t c)
    {
        // The range stops at 0xFFFF, so only single UTF-16 units qualify, and starting at 160
        // keeps 128 to 159 as #n codes.
        return c >= 160 && c <= 0xFFFF && !QChar::isSurrogate(c) && QChar::isPrint(c) && !QChar::isSpace(c);
    }

    // A string as quoted runs and #n codes, broken into lines of 64 characters with " +".
    // codeAt gives what a #n code stands for, charAt the character it means.
    template <typename CodeAt, typename CharAt>
    void putString(qsizetype length, CodeAt codeAt, CharAt charAt)
    {
        if (length == 0) {
            put("''");
            return;
        }
        // A character goes inside quotes when it is printable ASCII, or, in readable mode, when
        // visibleBeyondAscii accepts it; everything else becomes #n.
        auto quoted = [&](qsizetype i) {
            const uint c = codeAt(i);
            if (c >= 32 && c < 127)
                return true;
            return readable && visibleBeyondAscii(charAt(i));
        };
        ++level;
        // A string longer than a line starts on a new line one level deeper, so all its pieces
        // line up.
        if (length > LineLength)
            newLine();
        qsizetype i = 0;
        qsizetype lineStart = 0;
        while (i < length) {
            bool lineBreak = false;
            if (quoted(i)) {
                put('\'');
                while (i < length && quoted(i)) {
                    const uint d = codeAt(i);
                    // A quote inside the string is doubled: it's becomes 'it''s'.
                    if (d == '\'')
                        put('\'');
                    if (d >= 32 && d < 127)
                        put(char(d));
                    else
                        out.append(QString(QChar(charAt(i))).toUtf8());
                    ++i;
                    // Characters of the string are counted, not output bytes; 70 letters give a
                    // quoted run of 64, " +", a new line and a run of 6.
                    if (i - lineStart >= LineLength) {
                        lineBreak = true;
                        break;
                    }
                }
                put('\'');
            } else {
                put('#');
                putInt(codeAt(i));
                ++i;
                if (i - lineStart >= LineLength)
                    lineBreak = true;
            }
            // The last piece gets no " +".
            if (lineBreak && i < length) {
                put(" +");
                newLine();
                lineStart = i;
            }
        }
        --level;
    }

    void putByteString(const char *p, qsizetype n)
    {
        // codeAt keeps the byte and charAt shows its decoded character, indexed by byte position,
        // which needs one character per byte; outside readable mode decoded stays empty and charAt
        // is never called, because quoted() tests readable first.
        const QString decoded = readable ? kiv::DecodeAnsi(QByteArrayView(p, n)) : QString();
        putString(
            n, [p](qsizetype i) { return uint(uchar(p[i])); },
            [&decoded](qsizetype i) { return char32_t(decoded.at(i).unicode()); });
    }

    void putWideString(const QString &s)
    {
        const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
        putString(
            s.size(), [p](qsizetype i) { return uint(p[i]); }, [p](qsizetype i) { return char32_t(p[i]); });
    }
};

// ---------------------------------------------------------------------------------------------
// Text to binary

enum TokenKind { toEOF, toSymbol, toString, toInteger, toFloat, toChar };

class TextParser
{
public:
    // Reads the first token at once; afterwards kind and the fields describe the current token,
    // and next() moves on.
    explicit TextParser(const QString &text) : s(text) { next(); }

    TokenKind kind = toEOF;
    QChar ch;              // toChar
    QString token;         // symbol text, or raw number text
    // toString: the characters, whether each came from a #n code
    QList<char32_t> units;
    QList<bool> escaped;
    qint64 intValue = 0;
    long double floatValue = 0;
    // The lower-cased suffix 'c', 'd' or 's', or 0 for a plain float.
    char floatType = 0;

    [[noreturn]] void error(const QString &msg) const
    {
        // The message carries the current line number, counted by skipBlanks, readBinary and
        // readString.
        throw EParserError(SParseError().arg(msg).arg(line));
    }
    bool isChar(char c) const { return kind == toChar && ch == QLatin1Char(c); }
    bool isSymbol(const char *name) const
    {
        return kind == toSymbol && token.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    }
    void checkChar(char c) const
    {
        if (!isChar(c))
            error(SCharExpected().arg(QLatin1Char(c)));
    }
    void checkSymbol() const
    {
        if (kind != toSymbol)
            error(SIdentifierExpected());
    }

    void next()
    {
        skipBlanks();
        if (p >= s.size()) {
            kind = toEOF;
            return;
        }
        const QChar c = s.at(p);
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_') {
            const qsizetype start = p;
            while (p < s.size() && isIdentChar(s.at(p).unicode()))
                ++p;
            token = s.mid(start, p - start);
            kind = toSymbol;
            return;
        }
        if (u == '\'' || u == '#') {
            readString();
            return;
        }
        // "$FF" reads as 255; sixteen digits wrap through the unsigned conversion, so
        // "$FFFFFFFFFFFFFFFF" becomes -1, and a lone '$' is rejected.
        if (u == '$') {
            const qsizetype start = ++p;
            while (p < s.size() && isHexDigit(s.at(p).unicode()))
                ++p;
            bool ok = false;
            intValue = qint64(s.mid(start, p - start).toULongLong(&ok, 16));
            if (!ok)
                error(SNumberExpected());
            kind = toInteger;
            return;
        }
        // A sign belongs to a number only when a digit follows at once; otherwise '+' becomes a
        // char token, which joins strings.
        const bool signedNumber = (u == '-' || u == '+') && p + 1 < s.size() && s.at(p + 1).isDigit();
        if (signedNumber || (u >= '0' && u <= '9')) {
            readNumber();
            return;
        }
        // Any other character, such as '=', '(' or '{', is a token of its own.
        kind = toChar;
        ch = c;
        ++p;
    }

    // Hex digits up to the closing brace, blanks allowed in between.
    QByteArray readBinary()
    {
        // Starts right after '{' and ends by calling next(), so the token after '}' is current; an
        // odd digit count is rejected at the brace.
        QByteArray result;
        int high = -1;
        while (p < s.size()) {
            const ushort u = s.at(p).unicode();
            ++p;
            if (u == '}') {
                if (high >= 0)
                    error(SInvalidBinary());
                next();
                return result;
            }
            if (u == '\n')
                ++line;
            if (u <= ' ')
                continue;
            const int v = hexValue(u);
            if (v < 0)
                error(SInvalidBinary());
            if (high < 0) {
                high = v;
            } else {
                result.append(char((high << 4) | v));
                high = -1;
            }
        }
        // The text ended before the closing brace.
        error(SInvalidBinary());
    }

private:
    // A reference, so the text must outlive the parser.
    const QString &s;
    qsizetype p = 0;
    int line = 1;

    static bool isIdentChar(ushort u)
    {
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
    }
    static bool isHexDigit(ushort u) { return hexValue(u) >= 0; }
    static int hexValue(ushort u)
    {
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    }

    void skipBlanks()
    {
        while (p < s.size()) {
            const ushort u = s.at(p).unicode();
            if (u == '\n')
                ++line;
            // Everything up to space counts as blank, and so does a byte order mark anywhere
            // between tokens.
            if (u > ' ' && u != 0xFEFF)
                break;
            ++p;
        }
    }

    void readString()
    {
        units.clear();
        escaped.clear();
        // Quoted runs and #n codes written next to each other form one token: 'ab'#65 gives a, b
        // and A, escaped false, false and true.
        while (p < s.size()) {
            const ushort u = s.at(p).unicode();
            if (u == '#') {
                ++p;
                qsizetype start = p;
                bool hex = false;
                if (p < s.size() && s.at(p) == QLatin1Char('$')) {
                    hex = true;
                    start = ++p;
                }
                while (p < s.size() && (hex ? isHexDigit(s.at(p).unicode()) : s.at(p).isDigit()))
                    ++p;
                bool ok = false;
                // "#$41" is hex and "#65" decimal; a missing number or a code above 0xFFFF is
                // rejected.
                const uint code = s.mid(start, p - start).toUInt(&ok, hex ? 16 : 10);
                if (!ok || code > 0xFFFF)
                    error(SInvalidString());
                units.append(char32_t(code));
                escaped.append(true);
            } else if (u == '\'') {
                ++p;
                while (true) {
                    if (p >= s.size())
                        error(SInvalidString());
                    const QChar c = s.at(p);
                    // A string cannot span lines; longer texts are joined with '+'.
                    if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                        error(SInvalidString());
                    ++p;
                    if (c == QLatin1Char('\'')) {
                        if (p < s.size() && s.at(p) == QLatin1Char('\'')) {
                            ++p;
                        } else {
                            break;
                        }
                    }
                    units.append(char32_t(c.unicode()));
                    escaped.append(false);
                }
            } else {
                break;
            }
        }
        kind = toString;
    }

    void readNumber()
    {
        const qsizetype start = p;
        if (s.at(p) == QLatin1Char('-') || s.at(p) == QLatin1Char('+'))
            ++p;
        kind = toInteger;
        while (p < s.size() && s.at(p).isDigit())
            ++p;
        while (p < s.size()) {
            const ushort u = s.at(p).unicode();
            // After the leading digits, any '.', 'e', 'E', sign or further digit makes a float
            // token; the conversion below does the checking, so "1-2" is read as one token and
            // then rejected.
            if ((u >= '0' && u <= '9') || u == '.' || u == 'e' || u == 'E' || u == '+' || u == '-') {
                ++p;
                kind = toFloat;
            } else {
                break;
            }
        }
        token = s.mid(start, p - start);
        floatType = 0;
        if (p < s.size()) {
            const ushort u = s.at(p).unicode();
            // A suffix makes even an integer a float token: "12c" is currency, "1.5s" single.
            if (u == 'c' || u == 'C' || u == 'd' || u == 'D' || u == 's' || u == 'S') {
                floatType = char(u | 0x20);
                kind = toFloat;
                ++p;
            }
        }
        const QByteArray latin = token.toLatin1();
        if (kind == toInteger) {
            const char *b = latin.constData();
            const char *e = b + latin.size();
            // from_chars does not accept a leading '+'.
            if (*b == '+')
                ++b;
            const auto r = std::from_chars(b, e, intValue);
            // Values beyond 64 bits and trailing junk both fail here.
            if (r.ec != std::errc() || r.ptr != e)
                error(SInvalidInteger().arg(token));
        } else {
            char *end = nullptr;
            floatValue = std::strtold(latin.constData(), &end);
            if (end != latin.constData() + latin.size() || latin.isEmpty())
                error(SInvalidFloat().arg(token));
        }
    }
};

class TextToBinary
{
public:
    explicit TextToBinary(const QString &text) : parser(text) {}

    QByteArray run()
    {
        // Exactly one object; anything after its end is an error.
        QByteArray result = next();
        if (parser.kind != toEOF)
            parser.error(SCharExpected().arg(QStringLiteral("end")));
        return result;
    }

    QList<QByteArray> runAll()
    {
        QList<QByteArray> result;
        // At least one object is converted, so an empty text fails with "object" expected.
        do
            result.append(next());
        while (parser.kind != toEOF);
        return result;
    }

private:
    TextParser parser;
    TWriter writer;
    int depth = 0;

    // The next object of the text as a stream of its own.
    QByteArray next()
    {
        // The writer is reused; clearing it first and taking its data after makes each result a
        // separate stream with its own signature.
        writer.Data().clear();
        writer.WriteSignature();
        convertObject();
        return std::exchange(writer.Data(), QByteArray());
    }

    void enter()
    {
        if (++depth > MaxNesting)
            parser.error(SNestingTooDeep());
    }

    int orderModifier()
    {
        // -1 means no "[n]" follows.
        if (!parser.isChar('['))
            return -1;
        parser.next();
        if (parser.kind != toInteger)
            parser.error(SNumberExpected());
        const int result = int(parser.intValue);
        parser.next();
        parser.checkChar(']');
        parser.next();
        return result;
    }

    void convertHeader(TFilerFlags flags)
    {
        parser.checkSymbol();
        QString className = parser.token;
        QString objectName;
        parser.next();
        // In "Name: Class" the first symbol is the object name, so it moves to objectName when ':'
        // follows; "object Button1: TButton [2]" writes the flags with ffChildPos, position 2,
        // then TButton, then Button1.
        if (parser.isChar(':')) {
            parser.next();
            parser.checkSymbol();
            objectName = className;
            className = parser.token;
            parser.next();
        }
        const int position = orderModifier();
        if (position >= 0)
            flags |= ffChildPos;
        writer.WritePrefix(flags, position);
        writer.WriteStr(className);
        writer.WriteStr(objectName);
    }

    bool atObjectStart() const
    {
        return parser.isSymbol("object") || parser.isSymbol("inherited") || parser.isSymbol("inline");
    }

    void convertObject()
    {
        enter();
        TFilerFlags flags = 0;
        if (parser.isSymbol("inherited"))
            flags = ffInherited;
        else if (parser.isSymbol("inline"))
            flags = ffInline;
        else if (!parser.isSymbol("object"))
            parser.error(SCharExpected().arg(QStringLiteral("object")));
        parser.next();
        convertHeader(flags);
        // Properties end at "end" or at the first nested object, so no property can follow a child
        // object.
        while (!parser.isSymbol("end") && !atObjectStart()) {
            if (parser.kind == toEOF)
                parser.error(SCharExpected().arg(QStringLiteral("end")));
            convertProperty();
        }
        writer.WriteListEnd();
        while (!parser.isSymbol("end")) {
            if (parser.kind == toEOF)
                parser.error(SCharExpected().arg(QStringLiteral("end")));
            convertObject();
        }
        writer.WriteListEnd();
        // Steps past "end".
        parser.next();
        --depth;
    }

    void convertProperty()
    {
        parser.checkSymbol();
        QString name = parser.token;
        parser.next();
        // Dotted names such as Font.Name are joined into one property name.
        while (parser.isChar('.')) {
            parser.next();
            parser.checkSymbol();
            name += QLatin1Char('.') + parser.token;
            parser.next();
        }
        writer.WriteStr(name);
        parser.checkChar('=');
        parser.next();
        convertValue();
    }

    void writeString()
    {
        // Copied because parser.next() below overwrites the parser's lists.
        QList<char32_t> units = parser.units;
        QList<bool> escaped = parser.escaped;
        parser.next();
        // Strings joined by '+' become one value.
        while (parser.isChar('+')) {
            parser.next();
            if (parser.kind != toString)
                parser.error(SStringExpected());
            units += parser.units;
            escaped += parser.escaped;
            parser.next();
        }
        // Single bytes when every #n fits a byte and every literal character has a 1252 code.
        QByteArray bytes;
        bytes.reserve(units.size());
        bool single = true;
        for (qsizetype i = 0; i < units.size() && single; ++i) {
            if (escaped.at(i)) {
                if (units.at(i) > 0xFF)
                    single = false;
                else
                    bytes.append(char(units.at(i)));
            } else {
                const int code = AnsiCodeOf(char16_t(units.at(i)));
                if (code < 0)
                    single = false;
                else
                    bytes.append(char(code));
            }
        }
        if (single) {
            writer.WriteAnsiString(bytes);
            return;
        }
        QString wide;
        wide.reserve(units.size());
        for (char32_t u : units)
            wide.append(QChar(char16_t(u)));
        writer.WriteWideString(wide);
    }

    void convertValue()
    {
        switch (parser.kind) {
        case toString:
            writeString();
            return;
        case toSymbol: {
            QString ident = parser.token;
            parser.next();
            // Component references may be dotted (Form2.Button1).
            while (parser.isChar('.')) {
                parser.next();
                parser.checkSymbol();
                ident += QLatin1Char('.') + parser.token;
                parser.next();
            }
            writer.WriteIdent(ident);
            return;
        }
        case toInteger:
            writer.WriteInteger(parser.intValue);
            parser.next();
            return;
        case toFloat:
            switch (parser.floatType) {
            case 's': writer.WriteSingle(float(parser.floatValue)); break;
            // The number is taken as the scaled value, matching how BinaryToText prints currency.
            case 'c': writer.WriteCurrency(Currency::FromScaled(qint64(std::llround(double(parser.floatValue))))); break;
            case 'd': writer.WriteDate(double(parser.floatValue)); break;
            default: writer.WriteFloat(parser.floatValue); break;
            }
            parser.next();
            return;
        case toChar:
            break;
        case toEOF:
            parser.error(SCharExpected().arg(QStringLiteral("end")));
        }
        if (parser.isChar('[')) {
            parser.next();
            writer.WriteValue(vaSet);
            if (!parser.isChar(']')) {
                while (true) {
                    // Integers in a set are written as their decimal text.
                    if (parser.kind == toInteger)
                        writer.WriteStr(QString::number(parser.intValue));
                    else if (parser.kind == toSymbol)
                        writer.WriteStr(parser.token);
                    else
                        parser.error(SIdentifierExpected());
                    parser.next();
                    if (parser.isChar(']'))
                        break;
                    parser.checkChar(',');
                    parser.next();
                }
            }
            // The empty name closes the set, matching the zero length that BinaryToText stops at.
            writer.WriteStr(QString());
            parser.next();
            return;
        }
        if (parser.isChar('(')) {
            enter();
            parser.next();
            writer.WriteListBegin();
            while (!parser.isChar(')')) {
                if (parser.kind == toEOF)
                    parser.error(SCharExpected().arg(QLatin1Char(')')));
                convertValue();
            }
            writer.WriteListEnd();
            parser.next();
            --depth;
            return;
        }
        if (parser.isChar('{')) {
            // The tokenizer has consumed only the '{', so readBinary starts at the first digit.
            writer.WriteBinary(parser.readBinary());
            return;
        }
        if (parser.isChar('<')) {
            enter();
            parser.next();
            writer.WriteValue(vaCollection);
            while (!parser.isChar('>')) {
                if (!parser.isSymbol("item"))
                    parser.error(SCharExpected().arg(QStringLiteral("item")));
                parser.next();
                const int order = orderModifier();
                // The order is written as an integer before the item's list, where BinaryToText
                // looks for it.
                if (order >= 0)
                    writer.WriteInteger(order);
                writer.WriteListBegin();
                while (!parser.isSymbol("end")) {
                    if (parser.kind == toEOF)
                        parser.error(SCharExpected().arg(QStringLiteral("end")));
                    convertProperty();
                }
                writer.WriteListEnd();
                parser.next();
            }
            writer.WriteListEnd();
            parser.next();
            --depth;
            return;
        }
        // No token can start a value here.
        parser.error(SInvalidPropertyValue());
    }
};

} // namespace

QByteArray ObjectBinaryToText(const QByteArray &binary, TTextFormChars chars)
{
    return BinaryToText(binary, chars).run();
}

QByteArray ObjectTextToBinary(const QString &text)
{
    return TextToBinary(text).run();
}

QList<QByteArray> ObjectTextToBinaries(const QString &text)
{
    return TextToBinary(text).runAll();
}
