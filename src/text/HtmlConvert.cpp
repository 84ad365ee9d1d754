/*
 * Turns the tutorial's text into HTML ready for the viewer. ConvertHtmlText wraps the text in
 * formatting tags, a body and an optional style sheet, and rewrites curly-brace fields outside
 * tags: {=name} becomes <!--#VAR id=n --> with n indexing the returned FieldNames, and {KEY ...
 * SYMBOL=x} becomes an img whose src is the key picture prefix followed by x. ExpandHtmlIncludes
 * later replaces each <!--#name attributes--> comment with an answer, and IncludeAttribute reads
 * the attributes back out. HtmlWithFieldsAsText chains these to put field values and plain key
 * names where the comments and pictures stood.
 */
#include "text/HtmlConvert.h"

#include <QRegularExpression>

namespace {

bool IsFieldSeparator(QChar c)
{
    // Blanks and commas both separate words in field and include attributes.
    return c == u' ' || c == u',';
}

qsizetype SkipSeparators(const QString &s, qsizetype i)
{
    while (i < s.size() && IsFieldSeparator(s[i]))
        ++i;
    return i;
}

// The word starting at i: up to a blank or a comma.
QString WordAt(const QString &s, qsizetype i)
{
    qsizetype end = i;
    while (end < s.size() && !IsFieldSeparator(s[end]))
        ++end;
    return s.mid(i, end - i);
}

QString EscapeAttribute(QString value)
{
    return value.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;"));
}

// The value of SYMBOL among "NAME=value" pairs separated by blanks or commas.
QString SymbolOf(const QString &attributes)
{
    qsizetype i = 0;
    QString symbol;
    while (i < attributes.size()) {
        i = SkipSeparators(attributes, i);
        if (i >= attributes.size())
            break;
        qsizetype end = i;
        QString value;
        const qsizetype eq = attributes.indexOf(u'=', i);
        QString name;
        // A pair is a name directly followed by "=" with no blank or comma before it; anything
        // else is skipped word by word.
        if (eq >= 0 && !attributes.mid(i, eq - i).contains(u' ') && !attributes.mid(i, eq - i).contains(u',')) {
            name = attributes.mid(i, eq - i).trimmed();
            end = eq + 1;
            // A quoted value runs to the next quote, or to the end when it is never closed; e.g. '
            // SYMBOL="F1" X=2' gives F1.
            if (end < attributes.size() && attributes[end] == u'"') {
                const qsizetype close = attributes.indexOf(u'"', end + 1);
                value = attributes.mid(end + 1, (close < 0 ? attributes.size() : close) - end - 1);
                end = close < 0 ? attributes.size() : close + 1;
            } else {
                const QString word = WordAt(attributes, end);
                value = word;
                end += word.size();
            }
        } else {
            // At least one character is consumed, so the loop always moves on.
            end += qMax<qsizetype>(1, WordAt(attributes, i).size());
        }
        // A later SYMBOL overrides an earlier one; without any the result is empty.
        if (name.compare(QLatin1String("SYMBOL"), Qt::CaseInsensitive) == 0)
            symbol = value;
        i = end;
    }
    return symbol;
}

// Replaces the value fields and key names outside tags.
QString ConvertFields(const QString &text, QStringList &fields)
{
    QString out;
    out.reserve(text.size() + 32);
    bool inTag = false;
    bool inQuote = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Inside a tag braces are copied unchanged, and a ">" inside double quotes does not end
        // the tag.
        if (inTag) {
            if (c == u'"')
                inQuote = !inQuote;
            else if (c == u'>' && !inQuote)
                inTag = false;
            out += c;
            ++i;
            continue;
        }
        if (c == u'<') {
            inTag = true;
            inQuote = false;
            out += c;
            ++i;
            continue;
        }
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        // The word after "{", past any blanks or commas, decides the kind of field; the field ends
        // at the first "}" after it.
        const qsizetype wordStart = SkipSeparators(text, i + 1);
        const QString word = WordAt(text, wordStart);
        const qsizetype close = text.indexOf(u'}', wordStart);
        // E.g. "{=Score}" stores "Score" as field 0 and writes <!--#VAR id=0 -->; "{ = Score }"
        // stores "Score" too, as separators after "=" are skipped and the name trimmed.
        if (close >= 0 && word.startsWith(u'=')) {
            const QString name = text.mid(wordStart + 1, close - wordStart - 1);
            const qsizetype nameStart = SkipSeparators(name, 0);
            fields.append(name.mid(nameStart).trimmed());
            out += QStringLiteral("<!--#VAR id=%1 -->").arg(fields.size() - 1);
            i = close + 1;
            continue;
        }
        // KEY matches in any case; the rest up to "}" is searched for SYMBOL, whose value is
        // escaped for use inside the quoted src.
        if (close >= 0 && word.toUpper() == QLatin1String("KEY")) {
            const QString attributes = text.mid(wordStart + word.size(), close - wordStart - word.size());
            out += QStringLiteral("<img border=0 src=\"") + KeyPictureSourcePrefix() + EscapeAttribute(SymbolOf(attributes))
                   + QStringLiteral("\">");
            i = close + 1;
            continue;
        }
        // A "{" that starts no field, or has no closing "}", is copied as it is.
        out += c;
        ++i;
    }
    return out;
}

} // namespace

THtmlConversion ConvertHtmlText(const QString &Text, int Alignment, bool Bold, bool Italic, bool Underline,
                                const QString &StyleSheet)
{
    THtmlConversion result;
    QString text = Text;
    // Alignment 1 is right and 2 centred; any other value adds no paragraph tag.
    if (Alignment == 1)
        text.prepend(QStringLiteral("<p align=right>"));
    else if (Alignment == 2)
        text.prepend(QStringLiteral("<p align=center>"));
    // Each tag is put in front in turn, so with all three the text starts <u><i><b> and then the
    // paragraph tag; none of them is closed here.
    if (Bold)
        text.prepend(QStringLiteral("<b>"));
    if (Italic)
        text.prepend(QStringLiteral("<i>"));
    if (Underline)
        text.prepend(QStringLiteral("<u>"));
    // CR LF pairs become blanks only in text that contains a "{", before its fields are rewritten;
    // other text keeps them.
    if (text.contains(u'{')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text = ConvertFields(text, result.FieldNames);
    }
    // Old pages write their tags in capitals; a second body around theirs would break them.
    if (!text.contains(QLatin1String("<body"), Qt::CaseInsensitive))
        text = QStringLiteral("<body>\r\n") + text + QStringLiteral("\r\n</body>");
    // The style sheet goes in front of the body, so it applies to the whole text.
    if (!StyleSheet.isEmpty())
        text = QStringLiteral("<style type=\"text/css\">") + StyleSheet + QStringLiteral("</style>\r\n") + text;
    result.Html = text;
    return result;
}

QString KeyNameOfPictureSource(const QString &Source)
{
    // The prefix matches in any case; a source without it gives an empty string.
    if (!Source.startsWith(KeyPictureSourcePrefix(), Qt::CaseInsensitive))
        return QString();
    return Source.mid(KeyPictureSourcePrefix().size());
}

QString HtmlWithFieldsAsText(const QString &Text, const std::function<QString(const QString &Name)> &Value)
{
    // Converted without alignment, formatting or style sheet, so only the field comments, key
    // pictures and body are added.
    const THtmlConversion converted = ConvertHtmlText(Text, 0, false, false, false, QString());
    const QString filled = ExpandHtmlIncludes(converted.Html, [&](const QString &Name, const QString &Attributes) {
        bool ok = false;
        const int id = IncludeAttribute(Attributes, QStringLiteral("id")).toInt(&ok);
        // Comments other than Var, and ids that are not numbers or fall outside FieldNames, are
        // answered with an empty string and so removed.
        if (Name.compare(QLatin1String("Var"), Qt::CaseInsensitive) != 0 || !ok || id < 0 || id >= converted.FieldNames.size())
            return QString();
        return Value(converted.FieldNames.at(id));
    });
    // The key name stands escaped as an attribute; as text it only needs "<" escaped as well.
    static const QRegularExpression keyPicture(QStringLiteral("<img border=0 src=\"%1([^\"]*)\">")
                                                   .arg(QRegularExpression::escape(KeyPictureSourcePrefix())));
    QString text = filled;
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = keyPicture.match(text, from)).hasMatch()) {
        const QString name = m.captured(1).replace(u'<', QStringLiteral("&lt;"));
        text.replace(m.capturedStart(), m.capturedLength(), name);
        // The search resumes after the inserted name, so the text put in is never searched again.
        from = m.capturedStart() + name.size();
    }
    return text;
}

QString ExpandHtmlIncludes(const QString &Html,
                           const std::function<QString(const QString &Name, const QString &Attributes)> &Answer)
{
    static const QString open = QStringLiteral("<!--#");
    static const QString close = QStringLiteral("-->");
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = Html.indexOf(open, from);
        if (start < 0)
            break;
        // An opening without a closing "-->" ends the scan, and the rest of the text, that opening
        // included, is copied unchanged.
        const qsizetype end = Html.indexOf(close, start + open.size());
        if (end < 0)
            break;
        const QString inner = Html.mid(start + open.size(), end - start - open.size());
        // The name runs to the first blank; e.g. "<!--#VAR id=3 -->" gives name "VAR" and
        // attributes "id=3".
        const qsizetype blank = inner.indexOf(u' ');
        const QString name = blank < 0 ? inner.trimmed() : inner.left(blank);
        const QString attributes = blank < 0 ? QString() : inner.mid(blank + 1).trimmed();
        out += QStringView(Html).mid(from, start - from);
        // Without Answer every include comment is removed.
        out += Answer ? Answer(name, attributes) : QString();
        from = end + close.size();
    }
    out += QStringView(Html).mid(from);
    return out;
}

QString IncludeAttribute(const QString &Attributes, const QString &Name)
{
    qsizetype i = 0;
    while (i < Attributes.size()) {
        i = SkipSeparators(Attributes, i);
        const QString word = WordAt(Attributes, i);
        // Separators are skipped before each word, so an empty word only occurs at the end.
        if (word.isEmpty())
            break;
        const qsizetype eq = word.indexOf(u'=');
        // Names compare in any case and a value ends at the next blank or comma; surrounding
        // double quotes are removed, e.g. 'ID="3"' gives 3.
        if (eq > 0 && word.left(eq).compare(Name, Qt::CaseInsensitive) == 0) {
            QString value = word.mid(eq + 1);
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
        i += word.size();
    }
    // A name that does not occur gives an empty string.
    return QString();
}
