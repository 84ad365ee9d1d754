#include "reference/DocPlaceholders.h"

#include "vcl/Windows1252.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

struct Marks
{
    QString Start;
    QString End;
};

// One kind of placeholder per text, chosen by the first mark found in this order.
bool chooseMarks(const QString &text, Marks &marks)
{
    if (text.contains(QLatin1StringView("\\{="))) {
        marks = {QStringLiteral("\\{="), QStringLiteral("\\}")};
        return true;
    }
    if (text.contains(QLatin1StringView("{="))) {
        marks = {QStringLiteral("{="), QStringLiteral("}")};
        return true;
    }
    if (text.contains(QLatin1StringView("<@VAR"), Qt::CaseInsensitive)) {
        marks = {QStringLiteral("<@VAR"), QStringLiteral(">")};
        return true;
    }
    return false;
}

QString valueOf(const QString &name, const TDocValueCallback &callback)
{
    if (name.isEmpty())
        return {};
    if (name.compare(QLatin1StringView("DATE"), Qt::CaseInsensitive) == 0)
        return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    if (name.compare(QLatin1StringView("TIME"), Qt::CaseInsensitive) == 0)
        return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    return callback ? callback(name) : name;
}

// Whether the rich text, which travels as Windows-1252, can carry the character as it is.
bool inCodePage(QChar c)
{
    if (c.unicode() < 0x80)
        return true;
    const QString one(c);
    return kiv::DecodeAnsi(kiv::EncodeAnsi(one)) == one;
}

// "\uN?" with N as the signed 16-bit number RTF gives it; in a group of its own with "\uc1",
// so the "?" standing in for it is skipped whatever the document set before.
QString unicodeEscape(QChar c)
{
    return QStringLiteral("{\\uc1\\u%1?}").arg(int(qint16(c.unicode())));
}

} // namespace

QString EscapeRtfValue(const QString &Value)
{
    QString value = Value;
    while (value.endsWith(QLatin1Char('\r')) || value.endsWith(QLatin1Char('\n')))
        value.chop(1);
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (QChar c : std::as_const(value)) {
        switch (c.unicode()) {
        case '\t':
            escaped += QLatin1StringView("\\tab ");
            break;
        case '\n':
            escaped += QLatin1StringView("\\par ");
            break;
        case '\r':
            break;
        case '\\':
        case '{':
        case '}':
            escaped += QLatin1Char('\\');
            escaped += c;
            break;
        default:
            escaped += inCodePage(c) ? QString(c) : unicodeEscape(c);
        }
    }
    return escaped;
}

QString FillDocPlaceholders(const QString &Text, bool Rtf, const TDocValueCallback &ValueOf)
{
    Marks marks;
    if (!chooseMarks(Text, marks))
        return Text;
    QString text = Text;
    qsizetype pos = 0;
    while ((pos = text.indexOf(marks.Start, pos, Qt::CaseInsensitive)) >= 0) {
        const qsizetype nameStart = pos + marks.Start.size();
        qsizetype end = text.indexOf(marks.End, nameStart);
        const qsizetype placeholderEnd = end < 0 ? text.size() : end + marks.End.size();
        if (end < 0)
            end = text.size();
        QString value = valueOf(text.mid(nameStart, end - nameStart).trimmed(), ValueOf);
        if (Rtf && !value.isEmpty()) {
            value = EscapeRtfValue(value);
            // After "\{=" the value would otherwise run into a control word before it.
            if (marks.Start.startsWith(QLatin1Char('\\')))
                value.prepend(QLatin1Char(' '));
        }
        text.replace(pos, placeholderEnd - pos, value);
        pos += value.size();
    }
    return text;
}
