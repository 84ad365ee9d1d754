#pragma once
// Lists on pages. The list box and the combo box hold entries that are often a name and a value
// joined by "=" ("Bern=CH"): they show the names, the values or the whole entries, and hand the
// selection to exercises as a text. The scroll box is a container with a tutorial object.
#include "objects/KivObjects.h"
#include "vcl/ScrollBox.h"
#include "vcl/StdLists.h"

namespace KivListTypes {
Q_NAMESPACE
// What an entry shows: the whole entry, the part before "=", the part after it.
enum TKivStringDrawType { dtString, dtName, dtValue };
Q_ENUM_NS(TKivStringDrawType)
} // namespace KivListTypes
using KivListTypes::TKivStringDrawType;
using enum KivListTypes::TKivStringDrawType;

// The parts of a "name=value" entry; an entry without "=" is its own name and value.
QString EntryName(const QString &Entry);
QString EntryValue(const QString &Entry);
// The text an entry shows with that draw type.
QString EntryShownText(const QString &Entry, TKivStringDrawType DrawType);

// The selection of a list of name=value entries, shared by the list box and the combo box:
// a list control with an item index, looked at through its entries.
class TKivEntrySelection
{
public:
    explicit TKivEntrySelection(TCustomListControl *List) : FList(List) {}

    QString SelectedString() const;
    QString SelectedName() const;
    QString SelectedValue() const;
    // The first entry equal to Value (without case), -1 for none.
    int IndexOfString(const QString &Value) const;
    // The first entry whose name is Name (without case), -1 for none.
    int IndexOfName(const QString &Name) const;

    // Selects the first entry equal to Value / with the name Name (none found: no selection).
    void SelectString(const QString &Value) const { FList->SetItemIndex(IndexOfString(Value)); }
    void SelectName(const QString &Name) const { FList->SetItemIndex(IndexOfName(Name)); }

    // IKivExerciseItem for both lists: the selected entry as edit text, the entries as list.
    static TKivExpertItemTypes ItemTypes() { return TKivExpertItemTypes{tetEditText, tetList}; }
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) const;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) const;
    // Draws entry Index into Rect as the list's owner drawing.
    void DrawEntry(int Index, const TRect &Rect, TKivStringDrawType DrawType) const;

private:
    TCustomListControl *FList;
};

class TKivListbox : public TCustomListBox, public IKivExerciseItem, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(KivListTypes::TKivStringDrawType DrawType READ DrawType WRITE SetDrawType)
    Q_CLASSINFO("default:DrawType", "nodefault")
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SetSelectedIndex)
    Q_CLASSINFO("default:SelectedIndex", "nodefault")
    Q_PROPERTY(QString SelectedString READ SelectedString WRITE SetSelectedString STORED false)
    Q_PROPERTY(QString SelectedName READ SelectedName WRITE SetSelectedName STORED false)
    Q_PROPERTY(QString SelectedValue READ SelectedValue STORED false)
    // Set by the constructor, so not worth storing.
    Q_CLASSINFO("default:Style", "lbOwnerDrawFixed")
public:
    // Owner-drawn with a fixed item height, showing whole entries.
    explicit TKivListbox(TComponent *AOwner = nullptr);

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    TKivStringDrawType DrawType() const { return FDrawType; }
    void SetDrawType(TKivStringDrawType Value);
    int SelectedIndex() const { return ItemIndex(); }
    void SetSelectedIndex(int Value);
    // The selected entry, or empty; writing selects the first entry equal to it without case
    // (none: no selection).
    QString SelectedString() const { return FSelection.SelectedString(); }
    void SetSelectedString(const QString &Value);
    // The name part of the selected entry; writing selects the first entry with that name.
    QString SelectedName() const { return FSelection.SelectedName(); }
    void SetSelectedName(const QString &Value);
    QString SelectedValue() const { return FSelection.SelectedValue(); }

    // IKivExerciseItem: tetEditText is SelectedString, tetList the entries as comma text.
    TKivExpertItemTypes GetItemTypes() override { return TKivEntrySelection::ItemTypes(); }
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    // Fills the item's rectangle and writes the shown part of the entry.
    void DrawItem(int Index, const TRect &Rect, TOwnerDrawState State) override;
    void Loaded() override;

protected:
    // A press hides the page's feedback first.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void PaintWindow(HDC DC) override;

private:
    TKivObject *FKivObject;
    TKivEntrySelection FSelection;
    TKivStringDrawType FDrawType = dtString;
    // The index read from a stream, applied once the entries are there.
    int FLoadedIndex = -1;
};

class TKivCombobox : public TCustomComboBox, public IKivExerciseItem, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(KivListTypes::TKivStringDrawType DrawType READ DrawType WRITE SetDrawType)
    Q_CLASSINFO("default:DrawType", "nodefault")
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SetSelectedIndex)
    Q_CLASSINFO("default:SelectedIndex", "nodefault")
    Q_PROPERTY(QString SelectedString READ SelectedString WRITE SetSelectedString)
    Q_PROPERTY(QString SelectedName READ SelectedName WRITE SetSelectedName STORED false)
    Q_PROPERTY(QString SelectedValue READ SelectedValue STORED false)
    Q_CLASSINFO("default:Style", "csOwnerDrawFixed")
public:
    // A list-only, owner-drawn combo box showing whole entries.
    explicit TKivCombobox(TComponent *AOwner = nullptr);

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    TKivStringDrawType DrawType() const { return FDrawType; }
    void SetDrawType(TKivStringDrawType Value);
    int SelectedIndex() const { return ItemIndex(); }
    void SetSelectedIndex(int Value) { SetItemIndex(Value); }
    QString SelectedString() const { return FSelection.SelectedString(); }
    void SetSelectedString(const QString &Value);
    QString SelectedName() const { return FSelection.SelectedName(); }
    void SetSelectedName(const QString &Value);
    QString SelectedValue() const { return FSelection.SelectedValue(); }

    TKivExpertItemTypes GetItemTypes() override { return TKivEntrySelection::ItemTypes(); }
    void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) override;
    void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) override;

    void DrawItem(int Index, const TRect &Rect, TOwnerDrawState State) override;
    void Loaded() override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void PaintWindow(HDC DC) override;

private:
    TKivObject *FKivObject;
    TKivEntrySelection FSelection;
    TKivStringDrawType FDrawType = dtString;
    // The selected entry read from a stream (the entries come last there).
    QString FLoadedString;
};

class TKivScrollbox : public TScrollBox, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
public:
    explicit TKivScrollbox(TComponent *AOwner = nullptr);

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    void Loaded() override;

protected:
    void PaintWindow(HDC DC) override;

private:
    TKivObject *FKivObject;
};
