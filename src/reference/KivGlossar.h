#pragma once
// The page component that loads a glossary file each time its page is about to show and turns
// ordinary page controls into a glossary browser: lists of the contents, the index and the
// search hits, an index filter field, a search field with its button, and two text controls
// for the chosen entry's title and HTML, whose links to other entries ("Glossar:n") show those
// entries.
#include "reference/KivGlossarTypes.h"

// KivEditText.h needs the shape class complete.
#include "vcl/ExtCtrls.h"

#include "controls/KivButton.h"
#include "controls/KivEditText.h"
#include "controls/TopControls.h"
#include "controls/KivListBox.h"
#include "vcl/StdLists.h"
#include "objects/KivObjects.h"
#include "text/KivLabel.h"

#include <QPointer>

class TKivGlossar : public TTopComponentControl, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(KivGlossarTypes::TKivGlossarOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TKivListbox *ContentListControl READ ContentListControl WRITE SetContentListControl)
    Q_PROPERTY(TKivEditText *IndexEditControl READ IndexEditControl WRITE SetIndexEditControl)
    Q_PROPERTY(TKivListbox *IndexListControl READ IndexListControl WRITE SetIndexListControl)
    Q_PROPERTY(TKivEditText *SearchEditControl READ SearchEditControl WRITE SetSearchEditControl)
    Q_PROPERTY(TKivButton *SearchButtonControl READ SearchButtonControl WRITE SetSearchButtonControl)
    Q_PROPERTY(TKivListbox *SearchListControl READ SearchListControl WRITE SetSearchListControl)
    Q_PROPERTY(TKivText *HtmlTitleControl READ HtmlTitleControl WRITE SetHtmlTitleControl)
    Q_PROPERTY(TKivText *HtmlControl READ HtmlControl WRITE SetHtmlControl)
    Q_CLASSINFO("default:Options", "[tgoDesignDefaults]")
public:
    explicit TKivGlossar(TComponent *AOwner = nullptr);
    ~TKivGlossar() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value);
    TKivGlossarOptions Options() const { return FOptions; }
    void SetOptions(TKivGlossarOptions Value) { FOptions = Value; }
    TKivListbox *ContentListControl() const { return FContentList; }
    void SetContentListControl(TKivListbox *Value) { FContentList = Value; }
    TKivListbox *IndexListControl() const { return FIndexList; }
    void SetIndexListControl(TKivListbox *Value) { FIndexList = Value; }
    TKivListbox *SearchListControl() const { return FSearchList; }
    void SetSearchListControl(TKivListbox *Value) { FSearchList = Value; }
    TKivEditText *IndexEditControl() const { return FIndexEdit; }
    void SetIndexEditControl(TKivEditText *Value) { FIndexEdit = Value; }
    TKivEditText *SearchEditControl() const { return FSearchEdit; }
    void SetSearchEditControl(TKivEditText *Value) { FSearchEdit = Value; }
    TKivButton *SearchButtonControl() const { return FSearchButton; }
    void SetSearchButtonControl(TKivButton *Value) { FSearchButton = Value; }
    TKivText *HtmlTitleControl() const { return FHtmlTitle; }
    void SetHtmlTitleControl(TKivText *Value) { FHtmlTitle = Value; }
    TKivText *HtmlControl() const { return FHtml; }
    void SetHtmlControl(TKivText *Value);

    TKivGlossarData *Data() const { return FData.get(); }

    // Loads the file and wires the controls; "Glossar ... nicht gefunden!" for a missing file.
    void LoadGlossary();
    // Shows the entry (none: both text controls empty).
    void ShowEntry(const TKivGlossarItem *Item);
    // A link of the entry display: "Glossar:n" shows the entry with that id.
    void LinkClicked(const QString &Target);
    // Fills the search list with the entries holding the search field's text.
    void Search();

    void Dispatch(TMessage &Message) override;

private:
    TKivObject *FKivObject;
    std::unique_ptr<TKivGlossarData> FData;
    QString FFileName;
    TKivGlossarOptions FOptions = tgoDesignDefaults;
    // Shows the entry of the list's selected line; nothing without a selection.
    void ShowSelected(TCustomListBox *List);
    void FillIndex();

    QPointer<TKivListbox> FContentList;
    QPointer<TKivListbox> FIndexList;
    QPointer<TKivListbox> FSearchList;
    QPointer<TKivEditText> FIndexEdit;
    QPointer<TKivEditText> FSearchEdit;
    QPointer<TKivButton> FSearchButton;
    QPointer<TKivText> FHtmlTitle;
    QPointer<TKivText> FHtml;
};
