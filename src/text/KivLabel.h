#pragma once
// The tutorial's text components: a formatted text (TText) with a tutorial object and a
// TFormatText. Plain texts show with the TText markup; HTML texts go through the HTML renderer.
// Values "{=...}" in the text are put in at each paint, with the label (or the text window that
// embeds it) as the component they are resolved from, and looked at again on the page's idle
// ticks so that a changed value shows.
#include "objects/KivObjects.h"
#include "text/FormatText.h"
#include "text/Text.h"
#include "text/TopHtmlViewer.h"

#include <QPointer>

class TKivLabel : public TText, public IKivObjectHolder, public IKivExerciseItem
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TFormatText *FormatText READ FormatText WRITE SetFormatText)
    Q_PROPERTY(QString Text READ Text WRITE SetText STORED false)
    Q_PROPERTY(TextTypes::TTextHorAlign Alignment READ Alignment WRITE SetAlignment)
    Q_CLASSINFO("default:Alignment", "haLeft")
    Q_PROPERTY(TextTypes::TTextVerAlign AlignmentVert READ AlignmentVert WRITE SetAlignmentVert)
    Q_CLASSINFO("default:AlignmentVert", "vaTop")
    Q_PROPERTY(TMethod OnHyperlink READ GetOnHyperlink WRITE SetOnHyperlink)
    // The text travels in FormatText only.
    Q_CLASSINFO("stored:Caption", "IsCaptionStored")
public:
    explicit TKivLabel(TComponent *AOwner = nullptr);
    ~TKivLabel() override;

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    TFormatText *FormatText() const { return FFormatText; }
    // Copies the value; a null value changes nothing.
    void SetFormatText(TFormatText *Value);
    // The text is FormatText's text.
    QString Text() const { return FFormatText->Text(); }
    void SetText(const QString &Value) override { FFormatText->SetText(Value); }
    Q_INVOKABLE bool IsCaptionStored() const { return false; }

    // The component values in the text are resolved from: the label itself unless a text
    // window that embeds it says otherwise.
    TComponent *SubstitutionContext() const;
    void SetSubstitutionContext(TComponent *Value) { FSubstitutionContext = Value; }

    // IKivExerciseItem: the text, as formatted text and as text.
    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    void Dispatch(TMessage &Message) override;
    void Loaded() override;
    // HTML texts too: values put in, tags left out, key caps by their names.
    QString ShownText() const override;
    // Static text named by the words it shows, HTML texts included.
    TAccessibleInfo AccessibleInfo() const override;

    // The off-screen renderer of HTML texts (null until the first HTML paint), the label's own
    // style sheet (when empty, the loaded libraries' sheet applies) and how far the rendered
    // text is moved down for the vertical alignment.
    TTopHtmlViewer *HtmlRenderer() const { return FHtmlRenderer.get(); }
    THtmlStyles *HtmlStyles() const { return FHtmlStyles; }
    int HtmlOffset() const { return FHtmlOffset; }

protected:
    void Paint() override;
    void FontChanged() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Without a handler of its own, a link carries out its command (ExecuteLinkCommand).
    void HyperlinkClicked(const QString &Link) override;

private:
    bool HtmlMode() const { return FFormatText->IsHtml(); }
    void FormatTextChanged();
    // Idle tick of the page: repaints when a value in the text changed; Result 1 then.
    void IdleTick(TMessage &Message);

    // HTML texts.
    void PaintHtml();
    TTopHtmlViewer *EnsureHtmlRenderer();
    void HtmlHotSpotClick(const QString &Source, bool &Handled);
    void HtmlHotSpotCovered(const QString &Source);
    void HtmlMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void HtmlMouseMove(TShiftState Shift, int X, int Y);
    void HtmlMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void HtmlIdleTick(TMessage &Message);

    TKivObject *FKivObject;
    TFormatText *FFormatText;
    QPointer<TComponent> FSubstitutionContext;
    std::unique_ptr<TTopHtmlViewer> FHtmlRenderer;
    THtmlStyles *FHtmlStyles;
    int FHtmlOffset = 0;
};

// The class of text components placed by authors and of the text inside text windows.
class TKivText : public TKivLabel
{
    Q_OBJECT
public:
    using TKivLabel::TKivLabel;
};
