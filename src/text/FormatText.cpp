#include "text/FormatText.h"

#include "projectfiles/KivStream.h"

KIV_REGISTER_CLASSES(TFormatText)

// Streams of this version on were written by players that apply inline styles.
constexpr int InlineStylesSinceVersion = 304;

namespace kiv {

bool IsHtmlText(const QString &Text)
{
    return Text.contains(u'<') && !Text.contains(QLatin1String("< "));
}

QString DisableInlineStyles(const QString &Html)
{
    static const QLatin1String style("style");
    QString result = Html;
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
    FText = Value.isEmpty() ? QStringLiteral(" ") : Value;
    FIsHtml = kiv::IsHtmlText(FText);
    if (FIsHtml) {
        const TComponent *owner = Owner();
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
