/*
 * Gives the list box and combo box name=value entries. Both hand selection lookup, exercise values
 * and owner drawing to a TKivEntrySelection over their own items, and DrawType decides whether an
 * entry shows whole, its name, or its value. Lookups compare without case and take the first
 * match. A selection streamed while loading is held back and applied in Loaded: the index for the
 * list box, the entry text for the combo box. All three controls refresh from the library in
 * Loaded and before painting.
 */
#include "controls/KivListBox.h"

#include "controls/ControlServices.h"

KIV_REGISTER_CLASSES(TKivListbox, TKivCombobox, TKivScrollbox)

namespace {

const QChar NameValueSeparator = QLatin1Char('=');

// Where the entry's text is written inside its item rectangle.
constexpr int EntryTextIndent = 2;

bool isLoading(const TComponent *Component)
{
    return Component->ComponentState().testFlag(csLoading);
}

} // namespace

QString EntryName(const QString &Entry)
{
    // Splits at the first "=": "a=b=c" has name "a" and value "b=c", and "=x" has an empty name.
    const qsizetype at = Entry.indexOf(NameValueSeparator);
    return at < 0 ? Entry : Entry.left(at);
}

QString EntryValue(const QString &Entry)
{
    const qsizetype at = Entry.indexOf(NameValueSeparator);
    // Without "=", the whole entry is also its value, so "Bern" shows as "Bern" in every draw
    // type.
    return at < 0 ? Entry : Entry.mid(at + 1);
}

QString EntryShownText(const QString &Entry, TKivStringDrawType DrawType)
{
    switch (DrawType) {
    case dtName: return EntryName(Entry);
    case dtValue: return EntryValue(Entry);
    case dtString: break;
    }
    return Entry;
}

// ---------------------------------------------------------------------------------------------
QString TKivEntrySelection::SelectedString() const
{
    const int index = FList->ItemIndex();
    // An index of -1 or one past the end gives an empty string, so the selected name and value are
    // empty too.
    return index >= 0 && index < FList->Items()->Count() ? FList->Items()->Strings(index) : QString();
}

QString TKivEntrySelection::SelectedName() const
{
    return EntryName(SelectedString());
}

QString TKivEntrySelection::SelectedValue() const
{
    return EntryValue(SelectedString());
}

int TKivEntrySelection::IndexOfString(const QString &Value) const
{
    const TStrings *items = FList->Items();
    // A linear scan without case: "bern=ch" finds "Bern=CH", and with duplicates the first one
    // wins.
    for (int i = 0; i < items->Count(); ++i)
        if (items->Strings(i).compare(Value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TKivEntrySelection::IndexOfName(const QString &Name) const
{
    const TStrings *items = FList->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (EntryName(items->Strings(i)).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TKivEntrySelection::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) const
{
    // Edit text selects the matching entry, or clears the selection if none matches. A list value
    // replaces all entries from comma text.
    if (ItemType == tetEditText)
        SelectString(Value.toString());
    else if (ItemType == tetList)
        FList->Items()->SetCommaText(Value.toString());
}

// The framework has prepared the brush and font for the item's state (selected or not).
void TKivEntrySelection::DrawEntry(int Index, const TRect &Rect, TKivStringDrawType DrawType) const
{
    TCanvas *canvas = FList->Canvas();
    // The rectangle is filled even for an invalid index, so no stale drawing stays behind.
    canvas->FillRect(Rect);
    if (Index < 0 || Index >= FList->Items()->Count())
        return;
    // The text starts 2 units in from the left edge, at the top of the rectangle.
    canvas->TextOut(Rect.Left + EntryTextIndent, Rect.Top, EntryShownText(FList->Items()->Strings(Index), DrawType));
}

void TKivEntrySelection::GetItemValue(TKivExpertItemType ItemType, QVariant &Value) const
{
    switch (ItemType) {
    case tetEditText: Value = SelectedString(); break;
    case tetList: Value = FList->Items()->CommaText(); break;
    // Any other item type gives an invalid QVariant.
    default: Value = QVariant(); break;
    }
}

// ---------------------------------------------------------------------------------------------
TKivListbox::TKivListbox(TComponent *AOwner)
    : TCustomListBox(AOwner), FKivObject(TKivObject::CreateFor(this)), FSelection(this)
{
    // Owner drawing sends every item through DrawItem, which is where DrawType takes effect.
    SetStyle(lbOwnerDrawFixed);
}

void TKivListbox::SetDrawType(TKivStringDrawType Value)
{
    FDrawType = Value;
    Invalidate();
    // The native widget is updated directly as well, so its items are redrawn with the new draw
    // type.
    if (QWidget *widget = NativeWidget())
        widget->update();
}

void TKivListbox::SetSelectedIndex(int Value)
{
    // While loading, the entries may not exist yet, so the index is held in FLoadedIndex until
    // Loaded.
    if (isLoading(this)) {
        FLoadedIndex = Value;
        return;
    }
    SetItemIndex(Value);
}

void TKivListbox::SetSelectedString(const QString &Value)
{
    FSelection.SelectString(Value);
}

void TKivListbox::SetSelectedName(const QString &Value)
{
    FSelection.SelectName(Value);
}

void TKivListbox::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    FSelection.GetItemValue(ItemType, Value);
}

void TKivListbox::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    FSelection.SetItemValue(ItemType, Value);
}

void TKivListbox::DrawItem(int Index, const TRect &Rect, TOwnerDrawState)
{
    FSelection.DrawEntry(Index, Rect, FDrawType);
}

void TKivListbox::Loaded()
{
    TCustomListBox::Loaded();
    // Applies the held index (-1 if none was streamed) once the entries are present, then resets
    // it.
    SetItemIndex(FLoadedIndex);
    FLoadedIndex = -1;
    UpdateFromLibrary(this);
}

void TKivListbox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The page's feedback is cleared before the base class handles the press.
    ClearPageFeedback(this);
    TCustomListBox::MouseDown(Button, Shift, X, Y);
}

void TKivListbox::PaintWindow(HDC DC)
{
    // Library values are refreshed before every paint.
    UpdateFromLibrary(this);
    TCustomListBox::PaintWindow(DC);
}

// ---------------------------------------------------------------------------------------------
TKivCombobox::TKivCombobox(TComponent *AOwner)
    : TCustomComboBox(AOwner), FKivObject(TKivObject::CreateFor(this)), FSelection(this)
{
    SetStyle(csOwnerDrawFixed);
}

void TKivCombobox::SetDrawType(TKivStringDrawType Value)
{
    FDrawType = Value;
    Invalidate();
    if (QWidget *widget = NativeWidget())
        widget->update();
}

void TKivCombobox::SetSelectedString(const QString &Value)
{
    // While loading, the entries come after this property in the stream, so the text is held until
    // Loaded.
    if (isLoading(this)) {
        FLoadedString = Value;
        return;
    }
    FSelection.SelectString(Value);
}

void TKivCombobox::SetSelectedName(const QString &Value)
{
    FSelection.SelectName(Value);
}

void TKivCombobox::GetItemValue(TKivExpertItemType ItemType, QVariant &Value)
{
    FSelection.GetItemValue(ItemType, Value);
}

void TKivCombobox::SetItemValue(TKivExpertItemType ItemType, const QVariant &Value)
{
    FSelection.SetItemValue(ItemType, Value);
}

void TKivCombobox::DrawItem(int Index, const TRect &Rect, TOwnerDrawState)
{
    FSelection.DrawEntry(Index, Rect, FDrawType);
}

void TKivCombobox::Loaded()
{
    // If no entry was stored, the index the base class loaded stays in effect.
    TCustomComboBox::Loaded();
    // The stored entry wins over the stored index: it still finds its entry when the list was
    // edited without the index being kept up to date.
    if (!FLoadedString.isEmpty())
        SetSelectedString(std::exchange(FLoadedString, QString()));
    UpdateFromLibrary(this);
}

void TKivCombobox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    ClearPageFeedback(this);
    TCustomComboBox::MouseDown(Button, Shift, X, Y);
}

void TKivCombobox::PaintWindow(HDC DC)
{
    UpdateFromLibrary(this);
    TCustomComboBox::PaintWindow(DC);
}

// ---------------------------------------------------------------------------------------------
TKivScrollbox::TKivScrollbox(TComponent *AOwner) : TScrollBox(AOwner), FKivObject(TKivObject::CreateFor(this)) {}

void TKivScrollbox::Loaded()
{
    TScrollBox::Loaded();
    UpdateFromLibrary(this);
}

void TKivScrollbox::PaintWindow(HDC DC)
{
    UpdateFromLibrary(this);
    TScrollBox::PaintWindow(DC);
}
