/*
 * Loads a glossary into the owned data object each time the page is about to show, once the
 * program has started, and wires the page's controls to it. Loading empties the three lists, fills
 * the contents and index lists, empties both edit fields and replaces the click and change
 * handlers. Every handler, like a followed "Glossar:" link, ends in ShowEntry, which writes the
 * entry's HTML and title into the two text controls. The controls are held as QPointer, so one
 * that is deleted reads as null and is skipped.
 */
#include "reference/KivGlossar.h"

#include "common/ComponentTools.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

#include <QFileInfo>

using namespace kiv;

KIV_REGISTER_CLASSES(TKivGlossar)

TKivGlossar::TKivGlossar(TComponent *AOwner)
    : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FData(std::make_unique<TKivGlossarData>())
{
}

// The release hook may be unset, so it is checked before the call.
TKivGlossar::~TKivGlossar()
{
    if (kiv::ReleaseFileName)
        kiv::ReleaseFileName(FFileName, QString());
}

void TKivGlossar::SetFileName(const QString &Value)
{
    StoreFileNameOf(Value, FFileName);
}

void TKivGlossar::SetHtmlControl(TKivText *Value)
{
    // The display's style sheet is the glossary's only while it shows the glossary.
    if (FHtml && FHtml != Value)
        FHtml->HtmlStyles()->Clear();
    FHtml = Value;
}

void TKivGlossar::Dispatch(TMessage &Message)
{
    // A load error is shown here, and the notification still goes on to the base class.
    if (Message.Msg == PAGE_NOTIFY && Message.LParamLo() == pnShowing && kiv::Started) {
        try {
            LoadGlossary();
        } catch (const Exception &e) {
            ShowException(e);
        }
    }
    TTopComponentControl::Dispatch(Message);
}

void TKivGlossar::LoadGlossary()
{
    if (FFileName.isEmpty())
        return;
    const QString local = LocalFileOf(FFileName);
    // A missing file leaves the lists and display as they were.
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        ReportError(this, QStringLiteral("Glossar ") + FilePart(FFileName) + QStringLiteral(" nicht gefunden!"));
        return;
    }
    // The lists point at the entries that loading frees, also when the file turns out damaged.
    for (TCustomListBox *list : {FContentList.data(), FIndexList.data(), FSearchList.data()})
        if (list)
            list->Items()->Clear();
    FData->LoadFromFile(local);

    // The handlers live on the page's controls, which may outlive the glossary: each one
    // reaches the glossary only while it exists.
    const QPointer<TKivGlossar> self(this);
    if (FContentList) {
        FData->FillContentList(FContentList->Items());
        // Handlers are assigned afresh at every load and replace the previous ones.
        FContentList->OnClick() = [self](TObject *) {
            if (self)
                self->ShowSelected(self->FContentList);
        };
    }
    if (FIndexEdit) {
        FIndexEdit->SetEditText(QString());
        FIndexEdit->OnChange() = [self](TObject *) {
            if (self)
                self->FillIndex();
        };
    }
    if (FIndexList) {
        // The filter field was just emptied when there is one, so the index starts with every
        // keyword.
        FillIndex();
        FIndexList->OnClick() = [self](TObject *) {
            if (self)
                self->ShowSelected(self->FIndexList);
        };
    }
    if (FSearchEdit)
        FSearchEdit->SetEditText(QString());
    if (FSearchButton)
        FSearchButton->OnClick() = [self](TObject *) {
            if (self)
                self->Search();
        };
    if (FSearchList) {
        FSearchList->OnClick() = [self](TObject *) {
            if (self)
                self->ShowSelected(self->FSearchList);
        };
    }
    if (FHtml) {
        if (FOptions.testFlag(tgoDesignDefaults))
            FHtml->Font()->Assign(FData->DefaultFont());
        FHtml->OnHyperlink() = [self](TObject *, const QString &target) {
            if (self)
                self->LinkClicked(target);
        };
        FHtml->HtmlStyles()->Assign(FData->Styles());
    }
    // After a load no entry is chosen, so both text controls are emptied.
    ShowEntry(nullptr);
}

void TKivGlossar::FillIndex()
{
    if (FIndexList)
        FData->FillIndexList(FIndexEdit ? FIndexEdit->EditText() : QString(), FIndexList->Items());
}

void TKivGlossar::Search()
{
    if (FSearchEdit && FSearchList)
        FData->FillSearchList(FSearchEdit->EditText(), FSearchList->Items());
}

void TKivGlossar::ShowSelected(TCustomListBox *List)
{
    if (!List)
        return;
    const int index = List->ItemIndex();
    // A list with no selection reports -1, and such an index is ignored.
    if (index < 0 || index >= List->Items()->Count())
        return;
    ShowEntry(qobject_cast<const TKivGlossarItem *>(List->Items()->Objects(index)));
}

void TKivGlossar::ShowEntry(const TKivGlossarItem *Item)
{
    if (FHtml) {
        // An entry is always HTML, even one whose text has no tag.
        FHtml->FormatText()->SetText(FData->ItemHtml(Item));
        // With no entry the empty text is shown as plain text.
        FHtml->FormatText()->SetIsHtml(Item != nullptr);
        FHtml->Invalidate();
    }
    if (FHtmlTitle)
        FHtmlTitle->SetText(Item ? Item->Title() : QString());
}

void TKivGlossar::LinkClicked(const QString &Target)
{
    // "Glossar:" has eight characters and is matched in any case: "glossar: 12" gives " 12",
    // trimmed to 12. An id no entry carries shows no entry.
    if (Target.left(8).compare(QLatin1StringView("Glossar:"), Qt::CaseInsensitive) != 0)
        return;
    ShowEntry(FData->FindItem(Target.mid(8).trimmed().toInt()));
}
