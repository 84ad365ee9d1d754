#pragma once
// A window-less control that shows a short formatted text: word-wrapped lines, aligned per line,
// with a small markup of its own, values put in before layout, and clickable links.
//
// Markup (a doubled special character stands for itself: "**" is one "*"):
//   *            bold on or off
//   &text&       a link; clicking it reports "text"
//   &(target)text&   a link showing "text" that reports "target"
//   [Name] {Name}    a key cap for the key Name (either closing bracket ends it)
//   ] }          outside a key cap: dropped
//   CR           a new line (LF after a CR is ignored)
// Bold runs and links go on across line ends. Links are drawn underlined in navy; a text whose
// font is navy starts inside a link.
#include "text/FormatText.h"
#include "vcl/Controls.h"

#include <QList>
#include <memory>

class TKeyButton;

// A link as laid out at the latest paint: what it reports and where it was drawn (client pixels;
// the rectangle runs from the link's start to its end, so a link that wraps onto a line that
// ends left of its start cannot be hit).
struct TTextHyperLink
{
    QString Link;
    TRect Rect;
};

// The colour that marks link text.
constexpr TColor TextLinkColor = TColor(0x800000);

// The words a text with the markup below shows, for those who cannot see it: bold switches and
// link brackets dropped, link targets left out, key caps as their names, escapes resolved.
QString PlainTextOfMarkup(const QString &Markup);
// The same for an HTML text.
QString PlainTextOfHtml(const QString &Html);

class TText : public TGraphicControl
{
    Q_OBJECT
public:
    explicit TText(TComponent *AOwner = nullptr);
    ~TText() override;

    // The marked-up source text is the control's text; writing it drops the substituted text
    // and repaints.

    // Height taken from the laid-out text at each paint (then OnAutoSized is called).
    void SetAutoSize(bool Value) override;
    TTextHorAlign Alignment() const { return FAlignment; }
    void SetAlignment(TTextHorAlign Value);
    // Where the whole text sits when AutoSize is off.
    TTextVerAlign AlignmentVert() const { return FAlignmentVert; }
    void SetAlignmentVert(TTextVerAlign Value);

    // Height of the latest layout: the lines' heights plus 1.
    int TextHeight() const { return FTextHeight; }
    // The text as it was laid out at the latest paint (after OnInsertVars).
    QString SubstitutedText() const { return FSubstitutedText; }
    // Links of the latest paint, in the order they were laid out.
    const QList<TTextHyperLink> &Links() const { return FLinks; }
    // The first link whose rectangle holds the point, edges included; null for none.
    const TTextHyperLink *LinkAt(int X, int Y) const;

    // The words the learner sees now: values put in (OnInsertVars), markup resolved and key
    // caps by their names; the source text itself is Text.
    virtual QString ShownText() const;

    // Static text named by the words it shows.
    TAccessibleInfo AccessibleInfo() const override;

    KIV_EVENT(TTextHyperlinkEvent, OnHyperlink)
    TTextInsertVars OnInsertVars;
    TNotifyEvent OnAutoSized;

protected:
    void Paint() override;
    // Lays the text out and draws it onto the canvas; what Paint does for plain texts.
    void PaintText();
    void TextChanged() override;
    void FontChanged() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    // A link was clicked: calls OnHyperlink when it has a handler.
    virtual void HyperlinkClicked(const QString &Link);
    // For other ways of laying text out: the height they found, and the control taking that
    // height when AutoSize is on (then OnAutoSized is called).
    void SetTextHeight(int Value) { FTextHeight = Value; }
    void AutoSizeToText();

private:
    struct TLayout;
    struct TPaintCache;

    TTextHorAlign FAlignment = haLeft;
    TTextVerAlign FAlignmentVert = vaTop;
    int FTextHeight = 0;
    QString FSubstitutedText;
    QList<TTextHyperLink> FLinks;
    std::unique_ptr<TKeyButton> FKey;
    // What was measured and shaped for the current font: a repaint of the same text measures
    // and shapes nothing again.
    std::unique_ptr<TPaintCache> FCache;
};
