/*
 * Holds a text that may be HTML, together with its audio text and a no-audio flag, and calls
 * OnChange whenever it changes. HTML read from streams older than InlineStylesSinceVersion has its
 * style attributes renamed, so those styles are no longer recognised as attributes.
 */
#include "text/FormatText.h"

#include "projectfiles/KivStream.h"

KIV_REGISTER_CLASSES(TFormatText)

// Streams of this version on were written by players that apply inline styles.
constexpr int InlineStylesSinceVersion = 304;

namespace kiv {

bool IsHtmlText(const QString &Text)
{
    // Any '<' makes the text HTML unless "< " appears anywhere, so "a < b" is plain text while
    // "<b>x</b>" is HTML.
    return Text.contains(u'<') && !Text.contains(QLatin1String("< "));
}

QString DisableInlineStyles(const QString &Html)
{
    static const QLatin1String style("style");
    QString result = Html;
    // This matches "style" anywhere, even outside tags; for example <p style = "x"> becomes <p
    // style_="x">. at + 7 skips past the inserted "style_=".
    qsizetype at = result.indexOf(style);
    while (at >= 0) {
        qsizetype next = at + style.size();
        while (next < result.size() && result.at(next) == u' ')
            ++next;
        if (next >= result.size() || result.at(next) != u'=')
            break;
        result.replace(at, next + 1 - at, QStringLiteral("style_="));
        at = result.indexOf(style, at + 7);
    }
    return result;
}

QString DisableStyleAttributes(const QString &Html)
{
    static const QLatin1StringView style("style");
    QString result;
    result.reserve(Html.size() + 16);
    bool inTag = false;
    QChar quote; // the quote of the attribute value being read, if any
    for (qsizetype i = 0; i < Html.size(); ++i) {
        const QChar c = Html[i];
        // A tag starts at '<'. Inside a tag, quoted values are skipped, so "style" within a value
        // is left alone.
        if (!inTag) {
            inTag = c == u'<';
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            inTag = false;
        } else if (c.isSpace() && QStringView(Html).sliced(i + 1).startsWith(style, Qt::CaseInsensitive)) {
            qsizetype next = i + 1 + style.size();
            while (next < Html.size() && Html[next].isSpace())
                ++next;
            if (next < Html.size() && Html[next] == u'=') {
                result += c;
                result += QStringView(Html).sliced(i + 1, style.size());
                result += QLatin1StringView("_=");
                i = next;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace kiv

TFormatText::TFormatText(QObject *parent) : TPersistent(parent), FFont(new TFont(this))
{
}

TComponent *TFormatText::Owner() const
{
    return qobject_cast<TComponent *>(parent());
}

TPersistent *TFormatText::GetOwner() const
{
    return Owner();
}

void TFormatText::SetText(const QString &Value)
{
    // Empty text is stored as one blank, so FText is never empty after this setter.
    FText = Value.isEmpty() ? QStringLiteral(" ") : Value;
    FIsHtml = kiv::IsHtmlText(FText);
    if (FIsHtml) {
        const TComponent *owner = Owner();
        // The rename happens only while the owner is being read from a stream.
        if (owner && owner->ComponentState().testFlag(csReading) && StreamVersionOf(owner) < InlineStylesSinceVersion)
            FText = kiv::DisableInlineStyles(FText);
    }
    Changed();
}

void TFormatText::Assign(TPersistent *Source)
{
    auto *source = qobject_cast<TFormatText *>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Fields are copied directly rather than through SetText, so neither the style rename nor the
    // empty-to-blank step runs.
    FNoAudio = source->FNoAudio;
    FText = source->FText;
    FAudioText = source->FAudioText;
    FIsHtml = source->FIsHtml;
    Changed();
}

void TFormatText::Changed()
{
    if (OnChange)
        OnChange();
}

#include "moc_FormatText.cpp"
