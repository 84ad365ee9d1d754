/*
 * Declares the list box and combo box controls, built on native widgets, over a shared base that
 * holds the item strings, the item index, the item height and owner drawing. The base keeps the
 * items in a TStringList; after an add, remove or sort, ItemsChanged lets the subclass show them
 * in its widget again. An owner-drawn item is painted by PaintItem, which calls DrawItem; DrawItem
 * fires OnDrawItem with the item's client rectangle or draws the item's text, on the canvas Canvas
 * returns. TCustomListBox adds list styles, per-item selection and click reporting.
 * TCustomComboBox adds combo styles, the drop-down, and change, select, drop-down and close-up
 * notifications.
 */
#pragma once
// List controls of the StdCtrls unit: the list box and the combo box, as native widgets, with
// the original's owner drawing (the control draws each item on a canvas, fixed item height).
#include "NativeControls.h"

namespace StdListsTypes {
// Q_NAMESPACE registers the namespace with the meta-object system, so Q_ENUM_NS can expose both
// style enums by name; that is what lets the Style properties take defaults written as text, such
// as "lbStandard" or "csDropDown".
Q_NAMESPACE
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
Q_ENUM_NS(TListBoxStyle)
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
Q_ENUM_NS(TComboBoxStyle)
} // namespace StdListsTypes
using StdListsTypes::TComboBoxStyle;
using StdListsTypes::TListBoxStyle;
using enum StdListsTypes::TListBoxStyle;
using enum StdListsTypes::TComboBoxStyle;

// Each state is its own bit, so states combine: selected and focused is 1 | 16 = 17.
// odComboBoxEdit sits at bit 12, and no value uses bits 10 and 11.
enum TOwnerDrawStateItem : unsigned {
    odSelected = 1u << 0,
    odGrayed = 1u << 1,
    odDisabled = 1u << 2,
    odChecked = 1u << 3,
    odFocused = 1u << 4,
    odDefault = 1u << 5,
    odHotLight = 1u << 6,
    odInactive = 1u << 7,
    odNoAccel = 1u << 8,
    odNoFocusRect = 1u << 9,
    odComboBoxEdit = 1u << 12,
};
// QFlags over the items, so a draw state is tested with testFlag or & and built with | (the
// operators come from the next line).
Q_DECLARE_FLAGS(TOwnerDrawState, TOwnerDrawStateItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOwnerDrawState)

// Control, item index, item rectangle (client coordinates), state.
using TDrawItemEvent = TEvent<TWinControl *, int, TRect, TOwnerDrawState>;
using TMeasureItemEvent = TEvent<TWinControl *, int, int &>;

class TItemPainter;

// What list box and combo box share: the items, the item index and owner drawing.
class TCustomListControl : public TNativeControl
{
    Q_OBJECT
public:
    explicit TCustomListControl(TComponent *AOwner = nullptr);
    ~TCustomListControl() override;

    TStrings *Items() const;
    void SetItems(TStrings *value);
    int ItemIndex() const { return FItemIndex; }
    // Virtual because the list box and the combo box each override it to pass the new index on to
    // their own widgets as well.
    virtual void SetItemIndex(int value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    bool Sorted() const;
    void SetSorted(bool value);
    // Count, Clear and AddItem all go through Items(), so they act exactly like the same edits
    // made on the item list directly.
    int Count() const { return Items()->Count(); }
    void Clear() { Items()->Clear(); }
    void AddItem(const QString &Item, QObject *AObject) { Items()->AddObject(Item, AObject); }

    // The canvas owner drawing draws on: during DrawItem it covers the item's rectangle.
    TCanvas *Canvas();
    // Draws item Index into Rect: OnDrawItem when assigned, else the item's text.
    virtual void DrawItem(int Index, const TRect &Rect, TOwnerDrawState State);
    // Public read of the protected IsOwnerDraw, which each subclass answers from its own Style.
    bool OwnerDraw() const { return IsOwnerDraw(); }

    KIV_EVENT(TDrawItemEvent, OnDrawItem)
    KIV_EVENT(TMeasureItemEvent, OnMeasureItem)

protected:
    // Pure virtual: only the subclass knows which of its styles draw items themselves.
    virtual bool IsOwnerDraw() const = 0;
    // The items changed (added, removed, sorted): the widget shows them again.
    virtual void ItemsChanged();
    // Paints one item through DrawItem onto a painter of the widget.
    void PaintItem(QPainter *painter, const QRect &rect, int index, TOwnerDrawState state);

    // -1 means no item is current. Protected so the subclasses can update it from their widgets'
    // signals.
    int FItemIndex = -1;
    int FItemHeight = 16;

private:
    // The painter and the combo's widget need the private item list and drawing bitmap below.
    friend class TItemPainter;
    friend class TComboWidget;
    TStringList *FItems;
    TBitmap *FDrawBitmap = nullptr;
};

// Every Q_CLASSINFO default below must equal the matching member initializer, for example TabStop
// True and Style lbStandard. If one is changed without the other, the default no longer matches
// the value the object starts with.
class TCustomListBox : public TCustomListControl
{
    Q_OBJECT
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)
    Q_PROPERTY(ControlsTypes::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(bool ExtendedSelect READ ExtendedSelect WRITE SetExtendedSelect)
    Q_PROPERTY(bool IntegralHeight READ IntegralHeight WRITE SetIntegralHeight)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(TStrings *Items READ Items WRITE SetItems)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(int ScrollWidth READ ScrollWidth WRITE SetScrollWidth)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(StdListsTypes::TListBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(TMethod OnDrawItem READ GetOnDrawItem WRITE SetOnDrawItem)
    Q_PROPERTY(TMethod OnMeasureItem READ GetOnMeasureItem WRITE SetOnMeasureItem)
    Q_CLASSINFO("default:AutoComplete", "True")
    Q_CLASSINFO("default:BorderStyle", "bsSingle")
    Q_CLASSINFO("default:Columns", "0")
    Q_CLASSINFO("default:ExtendedSelect", "True")
    Q_CLASSINFO("default:IntegralHeight", "False")
    Q_CLASSINFO("default:MultiSelect", "False")
    Q_CLASSINFO("default:ParentColor", "False")
    Q_CLASSINFO("default:ScrollWidth", "0")
    Q_CLASSINFO("default:Sorted", "False")
    Q_CLASSINFO("default:Style", "lbStandard")
    Q_CLASSINFO("default:TabStop", "True")
    Q_CLASSINFO("default:TabWidth", "0")
public:
    explicit TCustomListBox(TComponent *AOwner = nullptr);

    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool value);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    int Columns() const { return FColumns; }
    void SetColumns(int value) { FColumns = value; }
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool value) { FIntegralHeight = value; }
    int ScrollWidth() const { return FScrollWidth; }
    void SetScrollWidth(int value) { FScrollWidth = value; }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value) { FTabWidth = value; }

    // Overridden to carry the index to the native list widget as well as FItemIndex.
    void SetItemIndex(int value) override;
    // Selection of single items (multi-select lists; a single-select list selects ItemIndex).
    bool Selected(int Index) const;
    void SetSelected(int Index, bool Value);
    int SelCount() const;
    void SelectAll();
    void ClearSelection();
    int TopIndex() const;
    void SetTopIndex(int value);
    // The item at a client point (-1 for none), and an item's rectangle.
    int ItemAtPos(const QPoint &Pos, bool Existing) const;
    TRect ItemRect(int Index) const;

protected:
    // Three of the five styles draw their items; lbStandard and lbVirtual leave that to the
    // widget.
    bool IsOwnerDraw() const override { return FStyle == lbOwnerDrawFixed || FStyle == lbOwnerDrawVariable || FStyle == lbVirtualOwnerDraw; }
    QWidget *CreateWidget() override;
    void WidgetReady() override;
    void ItemsChanged() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void pushSelection();
    void widgetSelectionChanged();
    void widgetCurrentChanged();
    void widgetItemClicked();

    TListBoxStyle FStyle = lbStandard;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FAutoComplete = true;
    int FColumns = 0;
    bool FIntegralHeight = false;
    int FScrollWidth = 0;
    int FTabWidth = 0;
    // One selection flag per item index, used for multi-select lists.
    QList<bool> FSelection;
    int FTopIndex = 0;
    bool FClickReported = false; // the press being handled changed the selection and clicked
};

class TListBox : public TCustomListBox
{
    Q_OBJECT
public:
    explicit TListBox(TComponent *AOwner = nullptr);
};

// Caption is declared STORED false, so only Text is written when the form is saved, even though
// both can be set.
class TCustomComboBox : public TCustomListControl
{
    Q_OBJECT
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)
    Q_PROPERTY(bool AutoCloseUp READ AutoCloseUp WRITE SetAutoCloseUp)
    Q_PROPERTY(bool AutoDropDown READ AutoDropDown WRITE SetAutoDropDown)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption STORED false)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(StdListsTypes::TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(TMethod OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TMethod OnCloseUp READ GetOnCloseUp WRITE SetOnCloseUp)
    Q_PROPERTY(TMethod OnDrawItem READ GetOnDrawItem WRITE SetOnDrawItem)
    Q_PROPERTY(TMethod OnDropDown READ GetOnDropDown WRITE SetOnDropDown)
    Q_PROPERTY(TMethod OnMeasureItem READ GetOnMeasureItem WRITE SetOnMeasureItem)
    Q_PROPERTY(TMethod OnSelect READ GetOnSelect WRITE SetOnSelect)
    // Written last, as the original does (item index and text are applied after loading).
    Q_PROPERTY(TStrings *Items READ Items WRITE SetItems)
    Q_CLASSINFO("default:AutoComplete", "True")
    Q_CLASSINFO("default:AutoCloseUp", "False")
    Q_CLASSINFO("default:AutoDropDown", "False")
    Q_CLASSINFO("default:DropDownCount", "8")
    Q_CLASSINFO("default:ItemIndex", "-1")
    Q_CLASSINFO("default:MaxLength", "0")
    Q_CLASSINFO("default:ParentColor", "False")
    Q_CLASSINFO("default:Sorted", "False")
    Q_CLASSINFO("default:Style", "csDropDown")
    Q_CLASSINFO("default:TabStop", "True")
public:
    explicit TCustomComboBox(TComponent *AOwner = nullptr);

    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle value);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    bool AutoCloseUp() const { return FAutoCloseUp; }
    void SetAutoCloseUp(bool value) { FAutoCloseUp = value; }
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool value) { FAutoDropDown = value; }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    // Overridden so the combo's widget follows the index.
    void SetItemIndex(int value) override;
    void Loaded() override;
    bool DroppedDown() const;
    void SetDroppedDown(bool value);

    KIV_EVENT(TNotifyEvent, OnChange)
    KIV_EVENT(TNotifyEvent, OnCloseUp)
    KIV_EVENT(TNotifyEvent, OnDropDown)
    KIV_EVENT(TNotifyEvent, OnSelect)

protected:
    // Only the two owner-draw combo styles draw their items themselves.
    bool IsOwnerDraw() const override { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
    // Only csDropDown and csSimple are editable. csDropDownList and both owner-draw styles give
    // false here, so the user can only pick an item from the list.
    bool IsEditable() const { return FStyle == csDropDown || FStyle == csSimple; }
    QWidget *CreateWidget() override;
    QWidget *FocusWidget(QWidget *widget) const override;
    bool WantsKey(quint16 Key, TShiftState Shift) const override;
    void ItemsChanged() override;
    void TextChanged() override;
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();

private:
    friend class TComboWidget;
    void widgetIndexChanged(int index);
    void widgetTextEdited(const QString &text);

    TComboBoxStyle FStyle = csDropDown;
    bool FAutoComplete = true;
    bool FAutoCloseUp = false;
    bool FAutoDropDown = false;
    // The 8 here must match the "default:DropDownCount" class info above.
    int FDropDownCount = 8;
    int FMaxLength = 0;
    bool FTextFromWidget = false;
};

class TComboBox : public TCustomComboBox
{
    Q_OBJECT
public:
    explicit TComboBox(TComponent *AOwner = nullptr);
};
