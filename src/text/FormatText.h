#pragma once
// The persistent text value of the tutorial's text controls: the text itself (plain text with
// the small markup of TText, or HTML), the text read aloud instead of it, and whether it is HTML.
// Also the types every text control shares: alignments and events.
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

#include <QObject>
#include <QString>
#include <functional>

namespace TextTypes {
Q_NAMESPACE

enum TTextHorAlign { haLeft, haRight, haCenter };
Q_ENUM_NS(TTextHorAlign)
enum TTextVerAlign { vaTop, vaBottom, vaMiddle };
Q_ENUM_NS(TTextVerAlign)

} // namespace TextTypes

using TextTypes::TTextHorAlign;
using TextTypes::TTextVerAlign;
using enum TextTypes::TTextHorAlign;
using enum TextTypes::TTextVerAlign;

// A link was clicked (sender, link text).
using TTextHyperlinkEvent = TEvent<TObject *, const QString &>;
// Puts current values into a text before it is laid out (sender, text): the text to show.
using TTextInsertVars = std::function<QString(TObject *Sender, const QString &Text)>;

class TFormatText : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(bool NoAudio READ NoAudio WRITE SetNoAudio)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString AudioText READ AudioText WRITE SetAudioText)
    Q_PROPERTY(bool isHtml READ IsHtml WRITE SetIsHtml)
public:
    // Parent is the control that owns the text (see Owner).
    explicit TFormatText(QObject *parent = nullptr);

    // The control that created this text; it decides how old streams are read.
    TComponent *Owner() const;
    TPersistent *GetOwner() const override;

    // Carried with the text for whoever reads texts aloud; the text controls leave them alone.
    bool NoAudio() const { return FNoAudio; }
    void SetNoAudio(bool Value) { FNoAudio = Value; }
    QString AudioText() const { return FAudioText; }
    void SetAudioText(const QString &Value) { FAudioText = Value; }

    // Writing: an empty text is kept as " "; isHtml follows the text (IsHtmlText); an HTML text
    // read from a stream older than 304 gets its inline styles switched off
    // (DisableInlineStyles); then OnChange is called.
    QString Text() const { return FText; }
    void SetText(const QString &Value);
    // Streamed after Text, so a stored value wins over the one the text suggested.
    bool IsHtml() const { return FIsHtml; }
    void SetIsHtml(bool Value) { FIsHtml = Value; }

    // Kept equal to the owner's font by the owner; what scripts see as Font.
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value) { FFont->Assign(Value); }

    // Called after Text was written or the text was assigned.
    std::function<void()> OnChange;

    // From another TFormatText: all published properties, then OnChange.
    void Assign(TPersistent *Source) override;

private:
    void Changed();

    bool FNoAudio = false;
    QString FText = QStringLiteral(" ");
    QString FAudioText;
    bool FIsHtml = false;
    TFont *FFont;
};

namespace kiv {

// A text is HTML when it holds a "<" and never a "<" followed by a blank ("a < b" is no tag).
bool IsHtmlText(const QString &Text);

// Older players ignored inline styles, and the pages were designed that way: from the first
// "style" on, each occurrence followed by optional blanks and "=" becomes "style_=" (which no
// renderer knows); the first occurrence without "=" ends the rewriting.
QString DisableInlineStyles(const QString &Html);

// Every "style" attribute of every tag (any letter case, blanks before "=" allowed) becomes
// "style_", so none of them applies; text between the tags stays as it is.
QString DisableStyleAttributes(const QString &Html);

} // namespace kiv
