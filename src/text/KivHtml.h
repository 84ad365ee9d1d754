#pragma once
// HTML on tutorial pages: TKivHtml, a formatted text shown as HTML, and TKivHtmlViewer, a
// small browser with an address, a history and the "Navigate" action, for help pages and
// documents of the course (from the project, or from the web).
#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "text/FormatText.h"
#include "text/TopHtmlViewer.h"

class TKivHtml : public TTopHtmlText, public IKivObjectHolder, public IKivExerciseItem
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TFormatText *FormatText READ FormatText WRITE SetFormatText)
    Q_PROPERTY(QString Text READ Text WRITE SetText STORED false)
    Q_PROPERTY(TextTypes::TTextHorAlign Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TextTypes::TTextVerAlign AlignmentVert READ AlignmentVert WRITE SetAlignmentVert)
    Q_CLASSINFO("default:Alignment", "haLeft")
    Q_CLASSINFO("default:AlignmentVert", "vaTop")
public:
    explicit TKivHtml(TComponent *AOwner = nullptr);
    ~TKivHtml() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    TFormatText *FormatText() const { return FFormatText; }
    void SetFormatText(TFormatText *Value);
    QString Text() const { return FFormatText->Text(); }
    void SetText(const QString &Value) { FFormatText->SetText(Value); }
    // Stored with the text; HTML places its text itself.
    TTextHorAlign Alignment() const { return FAlignment; }
    void SetAlignment(TTextHorAlign Value) { FAlignment = Value; }
    TTextVerAlign AlignmentVert() const { return FAlignmentVert; }
    void SetAlignmentVert(TTextVerAlign Value) { FAlignmentVert = Value; }

    TKivExpertItemTypes GetItemTypes() override;
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    void Loaded() override;

protected:
    void Paint() override;
    void FontChanged() override;

private:
    TKivObject *FKivObject;
    TFormatText *FFormatText;
    TTextHorAlign FAlignment = haLeft;
    TTextVerAlign FAlignmentVert = vaTop;
};

class TKivHtmlViewer : public TWinControl, public IKivObjectHolder, public IKivActionTarget
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(QString Title READ Title STORED false)
    Q_PROPERTY(TMethod OnHyperlink READ GetOnHyperlink WRITE SetOnHyperlink)
    Q_PROPERTY(TMethod OnURLChanged READ GetOnURLChanged WRITE SetOnURLChanged)
public:
    explicit TKivHtmlViewer(TComponent *AOwner = nullptr);
    ~TKivHtmlViewer() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    QString URL() const { return FURL; }
    // Sets the address; a viewer shown in the running player goes there at once.
    void SetURL(const QString &Value);
    QString Title() const;
    TTopHtmlViewer *Viewer() const { return FViewer; }
    // A document named by its title; its value is the text it shows.
    TAccessibleInfo AccessibleInfo() const override;

    // Goes to Link (relative to the current document; "#name" scrolls), or reloads the current
    // address when Link is empty and nothing is loaded yet.
    void Navigate(const QString &Link, bool AddToHistory);
    // The addresses visited, newest first, and the position of the one shown.
    const QStringList &History() const { return FHistory; }
    int HistoryIndex() const { return FHistoryIndex; }
    bool IsLoaded() const { return FLoaded; }

    KIV_EVENT(TTextHyperlinkEvent, OnHyperlink)
    KIV_EVENT(TNotifyEvent, OnURLChanged)

    // IKivActionTarget: "Navigate" (backward, forward, reload).
    void GetActionNames(TStrings *Names) override;
    TPersistentClass GetActionParamsClass(int ActionId) override;
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;

protected:
    void Dispatch(TMessage &Message) override;

private:
    void GoTo(const QString &Address, const QString &Anchor, bool AddToHistory);
    void HotSpotClick(const QString &Source, bool &Handled);
    // The bytes of a document or resource; raises when a document cannot be had.
    QByteArray LoadResource(const QString &Name);
    QByteArray FetchAddress(const QString &Address);
    QString CombinedName(const QString &Name) const;

    TKivObject *FKivObject;
    TTopHtmlViewer *FViewer;
    QString FURL;
    QString FBase;
    QStringList FHistory;
    int FHistoryIndex = 0;
    bool FLoaded = false;
};

// The text of an HTML file: UTF-8 when it says so (or starts with its mark), else Windows-1252.
QString DecodeHtmlBytes(const QByteArray &Bytes);
