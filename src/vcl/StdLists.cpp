/*
 * Implements the list box and combo box over QListWidget and QComboBox. TCustomListControl holds
 * the items in a TStringList and the chosen item in FItemIndex; every change to the items runs
 * ItemsChanged, which the subclasses extend to refill their widgets. Owner-drawn rows (through
 * TItemPainter) and the closed combo field (through TComboWidget) are both painted by PaintItem.
 * PaintItem prepares a bitmap canvas for the item, runs DrawItem or OnDrawItem, and copies the
 * bitmap onto Qt's painter. Writes made by code to a widget run under a TWidgetUpdate guard, and
 * the widget signal handlers return at once while WidgetUpdating() holds.
 */
#include "StdLists.h"

#include "Messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

// Paints the items of an owner-drawn list through the control's DrawItem.
class TItemPainter : public QStyledItemDelegate
{
public:
    explicit TItemPainter(TCustomListControl *control, QObject *parent) : QStyledItemDelegate(parent), FControl(control) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!FControl->IsOwnerDraw()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TOwnerDrawState state;
        if (option.state.testFlag(QStyle::State_Selected))
            state |= odSelected;
        if (option.state.testFlag(QStyle::State_HasFocus))
            state |= odFocused;
        if (!option.state.testFlag(QStyle::State_Enabled))
            state |= odDisabled;
        FControl->PaintItem(painter, option.rect, index.row(), state);
    }

    // For owner-drawn lists the row height starts at ItemHeight, and OnMeasureItem may change it
    // per row; the width stays Qt's.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (FControl->IsOwnerDraw()) {
            int height = FControl->ItemHeight();
            FControl->FOnMeasureItem(FControl, index.row(), height);
            size.setHeight(height);
        }
        return size;
    }

private:
    TCustomListControl *FControl;
};

// ---------------------------------------------------------------------------------------------
TCustomListControl::TCustomListControl(TComponent *AOwner) : TNativeControl(AOwner), FItems(new TStringList(this))
{
    FBorderStyle = bsSingle;
    FParentColor = false;
    FColor = clWindow;
    // Every change to the item list runs ItemsChanged, which the list box and combo box extend to
    // rebuild their widgets.
    FItems->OnChange = [this](TObject *) { ItemsChanged(); };
}

TCustomListControl::~TCustomListControl() = default;

TStrings *TCustomListControl::Items() const
{
    return FItems;
}

void TCustomListControl::SetItems(TStrings *value)
{
    FItems->Assign(value);
}

// The base only stores the index; the list box and combo box override it with range checks.
void TCustomListControl::SetItemIndex(int value)
{
    FItemIndex = value;
}

void TCustomListControl::SetItemHeight(int value)
{
    // Zero, negative and unchanged heights are ignored. Only owner-drawn lists are recreated,
    // since only their rows use ItemHeight.
    if (value <= 0 || value == FItemHeight)
        return;
    FItemHeight = value;
    if (IsOwnerDraw())
        RecreateWidget();
}

bool TCustomListControl::Sorted() const
{
    return FItems->Sorted();
}

void TCustomListControl::SetSorted(bool value)
{
    FItems->SetSorted(value);
}

void TCustomListControl::ItemsChanged()
{
    // An index past the end after items were removed becomes -1: index 4 with 3 items left gives
    // -1. An index still in range is kept, even if it now names another item.
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
}

TCanvas *TCustomListControl::Canvas()
{
    // The canvas lives on a bitmap created on first use and owned by the control; PaintItem
    // resizes it to each item before drawing.
    if (!FDrawBitmap)
        FDrawBitmap = new TBitmap(1, 1, this);
    return FDrawBitmap->Canvas();
}

void TCustomListControl::DrawItem(int Index, const TRect &Rect, TOwnerDrawState State)
{
    if (FOnDrawItem) {
        FOnDrawItem(this, Index, Rect, State);
        return;
    }
    // Without an OnDrawItem handler, the item's rectangle is filled with the brush and its text is
    // written 2 pixels in. Index -1, as in an empty combo field, only fills.
    TCanvas *c = Canvas();
    c->FillRect(Rect);
    if (Index >= 0 && Index < FItems->Count())
        c->TextOut(Rect.Left + 2, Rect.Top, FItems->Strings(Index));
}

void TCustomListControl::PaintItem(QPainter *painter, const QRect &rect, int index, TOwnerDrawState state)
{
    if (rect.isEmpty())
        return;
    Canvas();
    FDrawBitmap->SetSize(rect.width(), rect.height());
    TCanvas *c = FDrawBitmap->Canvas();
    c->Handle();
    // The item is drawn in client coordinates onto a bitmap covering just its rectangle.
    c->SetOrigin(-rect.topLeft());
    // The canvas starts from the control's font and brush, with a pen in the font color, so a
    // handler sees the same defaults for every item.
    c->Font()->Assign(Font());
    c->Brush()->Assign(Brush());
    c->Pen()->SetColor(Font()->Color());
    // Selected items get the highlight colors. Index -1 never does, so an empty combo field is not
    // shown highlighted.
    if (index >= 0 && state.testFlag(odSelected)) {
        c->Brush()->SetColor(clHighlight);
        c->Font()->SetColor(clHighlightText);
    }
    try {
        // Rect keeps client coordinates. For an item at (0, 40) sized 100 by 16, text drawn at
        // Left + 2, Top lands at (2, 0) on the bitmap because of the origin.
        DrawItem(index, TRect(rect), state);
        if (state.testFlag(odFocused) && !state.testFlag(odNoFocusRect))
            c->DrawFocusRect(TRect(rect));
    } catch (...) {
        // An exception from the drawing code is passed to HandleMessageException instead of
        // propagating out of Qt's paint call, and the bitmap is still copied below.
        HandleMessageException(this);
    }
    painter->drawImage(rect.topLeft(), FDrawBitmap->Image());
}

// ---------------------------------------------------------------------------------------------
TCustomListBox::TCustomListBox(TComponent *AOwner) : TCustomListControl(AOwner)
{
    SetBounds(0, 0, 121, 97);
}

QWidget *TCustomListBox::CreateWidget()
{
    auto *list = new QListWidget();
    list->setFrameStyle(QFrame::NoFrame);
    list->setItemDelegate(new TItemPainter(this, list));
    // Rows share one height unless the style is variable owner draw, where each row's sizeHint can
    // differ.
    list->setUniformItemSizes(FStyle != lbOwnerDrawVariable);
    list->setSelectionMode(!FMultiSelect ? QAbstractItemView::SingleSelection
                               : FExtendedSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::MultiSelection);
    {
        TWidgetUpdate guard(this);
        list->addItems(Items()->ToStringList());
    }
    QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this] { widgetSelectionChanged(); });
    QObject::connect(list, &QListWidget::currentRowChanged, this, [this] { widgetCurrentChanged(); });
    QObject::connect(list, &QListWidget::itemClicked, this, [this] { widgetItemClicked(); });
    return list;
}

void TCustomListBox::WidgetReady()
{
    // Items are laid out at once, so ItemRect, TopIndex and ItemAtPos give real positions before
    // the first paint; then the stored selection is applied.
    if (auto *list = qobject_cast<QListWidget *>(NativeWidget()))
        list->doItemsLayout(); // items have their places at once, as in the original
    pushSelection();
}

void TCustomListBox::SetStyle(TListBoxStyle value)
{
    if (FStyle == value)
        return;
    FStyle = value;
    // Style, MultiSelect and ExtendedSelect are applied only when the widget is created, so
    // changing any of them recreates it.
    RecreateWidget();
}

void TCustomListBox::SetMultiSelect(bool value)
{
    if (FMultiSelect == value)
        return;
    FMultiSelect = value;
    RecreateWidget();
}

void TCustomListBox::SetExtendedSelect(bool value)
{
    if (FExtendedSelect == value)
        return;
    FExtendedSelect = value;
    RecreateWidget();
}

void TCustomListBox::ItemsChanged()
{
    TCustomListControl::ItemsChanged();
    // FSelection follows the item count: new items start unselected and removed ones drop from the
    // end. Selection flags therefore stay with positions, not with items.
    FSelection.resize(Items()->Count());
    if (auto *list = qobject_cast<QListWidget *>(NativeWidget())) {
        TWidgetUpdate guard(this);
        list->clear();
        list->addItems(Items()->ToStringList());
        list->doItemsLayout();
    }
    pushSelection();
}

void TCustomListBox::SetItemIndex(int value)
{
    // Out-of-range values become -1, both while loading and afterwards. While loading, the
    // selection flags and the widget are not touched.
    if (value < -1 || value >= Items()->Count())
        value = -1;
    if (ComponentState().testFlag(csLoading)) {
        FItemIndex = value;
        return;
    }
    FItemIndex = value;
    if (!FMultiSelect) {
        FSelection.fill(false, Items()->Count());
        if (value >= 0)
            FSelection[value] = true;
    }
    pushSelection();
}

bool TCustomListBox::Selected(int Index) const
{
    if (Index < 0 || Index >= Items()->Count())
        throw EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(Index));
    if (!FMultiSelect)
        return Index == FItemIndex;
    return Index < FSelection.size() && FSelection[Index];
}

void TCustomListBox::SetSelected(int Index, bool Value)
{
    if (Index < 0 || Index >= Items()->Count())
        throw EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(Index));
    if (!FMultiSelect) {
        // In a single-select list, selecting an item makes it the item index, and deselecting
        // clears the index only if it was that item. With ItemIndex 2, SetSelected(2, false) gives
        // -1, while SetSelected(1, false) keeps 2.
        SetItemIndex(Value ? Index : (Index == FItemIndex ? -1 : FItemIndex));
        return;
    }
    FSelection.resize(Items()->Count());
    FSelection[Index] = Value;
    pushSelection();
}

int TCustomListBox::SelCount() const
{
    if (!FMultiSelect)
        return -1; // as the original: no count for single-select lists
    return int(std::count(FSelection.begin(), FSelection.end(), true));
}

void TCustomListBox::SelectAll()
{
    if (!FMultiSelect)
        return;
    FSelection.fill(true, Items()->Count());
    pushSelection();
}

void TCustomListBox::ClearSelection()
{
    FSelection.fill(false, Items()->Count());
    if (!FMultiSelect)
        FItemIndex = -1;
    pushSelection();
}

int TCustomListBox::TopIndex() const
{
    // The top index is the row under viewport point (1, 1), or 0 over an empty area. Without a
    // widget, it is the last value set.
    if (auto *list = qobject_cast<QListWidget *>(NativeWidget()))
        return list->indexAt(QPoint(1, 1)).row() < 0 ? 0 : list->indexAt(QPoint(1, 1)).row();
    return FTopIndex;
}

void TCustomListBox::SetTopIndex(int value)
{
    FTopIndex = value;
    if (auto *list = qobject_cast<QListWidget *>(NativeWidget()))
        if (QListWidgetItem *item = list->item(value))
            list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int TCustomListBox::ItemAtPos(const QPoint &Pos, bool Existing) const
{
    auto *list = qobject_cast<QListWidget *>(NativeWidget());
    if (!list)
        return -1;
    const int row = list->indexAt(Pos).row();
    // With Existing, a point below the last item gives -1. Without it, the point gives the item
    // count, the position after the last item: 3 for a three-item list.
    if (row >= 0 || Existing)
        return row;
    return Items()->Count();
}

TRect TCustomListBox::ItemRect(int Index) const
{
    if (auto *list = qobject_cast<QListWidget *>(NativeWidget()))
        if (QListWidgetItem *item = list->item(Index))
            return TRect(list->visualItemRect(item));
    return TRect();
}

void TCustomListBox::pushSelection()
{
    auto *list = qobject_cast<QListWidget *>(NativeWidget());
    if (!list)
        return;
    TWidgetUpdate guard(this);
    if (FMultiSelect) {
        for (int i = 0; i < list->count() && i < FSelection.size(); ++i)
            list->item(i)->setSelected(FSelection[i]);
        if (FItemIndex >= 0)
            list->setCurrentRow(FItemIndex, QItemSelectionModel::NoUpdate);
    } else if (FItemIndex >= 0 && FItemIndex < list->count()) {
        list->setCurrentRow(FItemIndex);
    } else {
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void TCustomListBox::widgetSelectionChanged()
{
    if (WidgetUpdating())
        return;
    auto *list = qobject_cast<QListWidget *>(NativeWidget());
    const int before = FItemIndex;
    const QList<bool> selectionBefore = FSelection;
    // The selection is rebuilt from the widget and compared with its previous state. Click fires
    // only when the item index or some flag really changed.
    FSelection.fill(false, Items()->Count());
    for (QListWidgetItem *item : list->selectedItems())
        if (const int row = list->row(item); row >= 0 && row < FSelection.size())
            FSelection[row] = true;
    // The item index is the selected item of a single-select list, the focused one otherwise.
    if (FMultiSelect)
        FItemIndex = list->currentRow();
    else
        FItemIndex = int(FSelection.indexOf(true));
    if (before != FItemIndex || selectionBefore != FSelection) {
        FClickReported = true;
        Click(); // the user changed the selection
    }
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FClickReported = false;
    TCustomListControl::MouseDown(Button, Shift, X, Y);
}

// A click on the line that is already selected clicks too, as the selection's own list does:
// a learner who went elsewhere comes back to that line's entry by clicking it again.
void TCustomListBox::widgetItemClicked()
{
    // For one click, MouseDown clears the flag. If the selection changed, widgetSelectionChanged
    // clicks and sets the flag, and this handler only clears it. On an unchanged line, this
    // handler clicks. Multi-select lists never click here.
    if (WidgetUpdating() || FMultiSelect)
        return;
    if (!FClickReported)
        Click();
    FClickReported = false;
}

void TCustomListBox::widgetCurrentChanged()
{
    // In a multi-select list the focus can move without changing the selection, so the item index
    // follows the current row here.
    if (WidgetUpdating() || !FMultiSelect)
        return;
    FItemIndex = qobject_cast<QListWidget *>(NativeWidget())->currentRow();
}

// ---------------------------------------------------------------------------------------------
TListBox::TListBox(TComponent *AOwner) : TCustomListBox(AOwner) {}

// ---------------------------------------------------------------------------------------------
// A combo box whose closed field an owner-drawn control paints itself.
class TComboWidget : public QComboBox
{
public:
    explicit TComboWidget(TCustomComboBox *control) : FControl(control) {}

    void showPopup() override
    {
        // OnDropDown runs before the list opens, so a handler can still change the items;
        // OnCloseUp runs after the list has closed.
        FControl->DropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        FControl->CloseUp();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!FControl->IsOwnerDraw()) {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The frame and button are drawn with no text or icon. The control then paints the
        // edit-field rectangle as the item at the current index, with odComboBoxEdit, shown
        // selected while the box has focus.
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        TOwnerDrawState state = odComboBoxEdit;
        if (hasFocus())
            state |= odSelected | odFocused;
        FControl->PaintItem(&painter, field, currentIndex(), state);
    }

private:
    TCustomComboBox *FControl;
};

TCustomComboBox::TCustomComboBox(TComponent *AOwner) : TCustomListControl(AOwner)
{
    FBorderStyle = bsNone; // the combo box draws its own frame
    SetBounds(0, 0, 145, 21);
}

QWidget *TCustomComboBox::CreateWidget()
{
    auto *combo = new TComboWidget(this);
    combo->setEditable(IsEditable());
    combo->setFrame(true);
    combo->setMaxVisibleItems(FDropDownCount);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setItemDelegate(new TItemPainter(this, combo));
    TWidgetUpdate guard(this);
    combo->addItems(Items()->ToStringList());
    // The index is set before the edit text because changing the current index rewrites that text;
    // FText is then put back.
    combo->setCurrentIndex(FItemIndex);
    if (QLineEdit *edit = combo->lineEdit()) {
        edit->setText(FText);
        if (FMaxLength > 0)
            edit->setMaxLength(FMaxLength);
        // textEdited fires only for typing, not for setText, so text set by code does not come
        // back here.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString &t) { widgetTextEdited(t); });
    }
    QObject::connect(combo, &QComboBox::activated, this, [this](int index) { widgetIndexChanged(index); });
    return combo;
}

QWidget *TCustomComboBox::FocusWidget(QWidget *widget) const
{
    auto *combo = qobject_cast<QComboBox *>(widget);
    return combo && combo->lineEdit() ? combo->lineEdit() : widget;
}

bool TCustomComboBox::WantsKey(quint16 Key, TShiftState Shift) const
{
    // Return and Escape stay with the combo box only while its list is open; otherwise they go to
    // the form.
    if (Key == VK_RETURN || Key == VK_ESCAPE)
        return DroppedDown();
    return TNativeControl::WantsKey(Key, Shift);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value)
{
    if (FStyle == value)
        return;
    FStyle = value;
    RecreateWidget();
}

void TCustomComboBox::SetDropDownCount(int value)
{
    FDropDownCount = value;
    if (auto *combo = qobject_cast<QComboBox *>(NativeWidget()))
        combo->setMaxVisibleItems(value);
}

void TCustomComboBox::SetMaxLength(int value)
{
    FMaxLength = std::max(0, value);
    if (auto *combo = qobject_cast<QComboBox *>(NativeWidget()))
        if (QLineEdit *edit = combo->lineEdit())
            edit->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

void TCustomComboBox::SetItemIndex(int value)
{
    if (ComponentState().testFlag(csLoading)) {
        FItemIndex = value; // applied in Loaded, when the items are there
        return;
    }
    // Out-of-range values become -1. The text follows the item; with -1, an editable box keeps its
    // typed text and a list-only box is emptied. FTextFromWidget keeps TextChanged from matching
    // the text to an item again.
    if (value < -1 || value >= Items()->Count())
        value = -1;
    FItemIndex = value;
    FTextFromWidget = true; // the text follows the item without a change event
    TControl::SetText(value >= 0 ? Items()->Strings(value) : (IsEditable() ? FText : QString()));
    FTextFromWidget = false;
    if (auto *combo = qobject_cast<QComboBox *>(NativeWidget())) {
        TWidgetUpdate guard(this);
        combo->setCurrentIndex(value);
        if (combo->lineEdit())
            combo->lineEdit()->setText(FText);
    }
}

void TCustomComboBox::Loaded()
{
    TCustomListControl::Loaded();
    // Applies the index read from the form, now that the items exist. Otherwise, a list-only box
    // with stored text selects the item of that name, or gets -1 and an empty text when there is
    // none. Any other case ends with -1.
    const int index = FItemIndex;
    if (index >= 0 && index < Items()->Count())
        SetItemIndex(index);
    else if (!IsEditable() && !FText.isEmpty())
        SetItemIndex(Items()->IndexOf(FText));
    else
        FItemIndex = -1;
}

void TCustomComboBox::ItemsChanged()
{
    TCustomListControl::ItemsChanged();
    if (auto *combo = qobject_cast<QComboBox *>(NativeWidget())) {
        TWidgetUpdate guard(this);
        // clear() resets Qt's index and edit text, so both are put back from FItemIndex and FText.
        combo->clear();
        combo->addItems(Items()->ToStringList());
        combo->setCurrentIndex(FItemIndex);
        if (combo->lineEdit())
            combo->lineEdit()->setText(FText);
    }
}

void TCustomComboBox::TextChanged()
{
    if (FTextFromWidget || ComponentState().testFlag(csLoading))
        return;
    if (!IsEditable()) {
        // A list-only combo box shows items only: the text selects the item it names.
        const int index = Items()->IndexOf(FText);
        FItemIndex = index;
        if (index >= 0)
            FText = Items()->Strings(index);
        else
            FText.clear();
    }
    if (auto *combo = qobject_cast<QComboBox *>(NativeWidget())) {
        TWidgetUpdate guard(this);
        if (!IsEditable())
            combo->setCurrentIndex(FItemIndex);
        else if (combo->lineEdit())
            combo->lineEdit()->setText(FText);
    }
}

void TCustomComboBox::widgetIndexChanged(int index)
{
    if (WidgetUpdating())
        return;
    // Click's handler may destroy the control. The QPointer then turns null, and Select is called
    // only if the control still exists.
    QPointer<TCustomComboBox> self(this);
    FItemIndex = index;
    FTextFromWidget = true;
    TControl::SetText(index >= 0 && index < Items()->Count() ? Items()->Strings(index) : QString());
    FTextFromWidget = false;
    Click();
    if (self)
        Select();
}

void TCustomComboBox::widgetTextEdited(const QString &text)
{
    if (WidgetUpdating())
        return;
    FTextFromWidget = true;
    TControl::SetText(text);
    FTextFromWidget = false;
    // Typing cuts the tie to any item: the index becomes -1 and OnChange fires.
    FItemIndex = -1;
    Change();
}

void TCustomComboBox::Change()
{
    FOnChange(this);
}

void TCustomComboBox::Select()
{
    // A choice from the list runs OnSelect when it is set, and OnChange otherwise.
    if (FOnSelect)
        FOnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown()
{
    FOnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
    FOnCloseUp(this);
}

bool TCustomComboBox::DroppedDown() const
{
    auto *combo = qobject_cast<QComboBox *>(NativeWidget());
    return combo && combo->view() && combo->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value)
{
    if (auto *combo = qobject_cast<QComboBox *>(NativeWidget())) {
        // Goes through the overridden showPopup and hidePopup, so OnDropDown and OnCloseUp fire
        // here too.
        if (value)
            combo->showPopup();
        else
            combo->hidePopup();
    }
}

TComboBox::TComboBox(TComponent *AOwner) : TCustomComboBox(AOwner) {}

KIV_REGISTER_CLASSES(TListBox, TComboBox)

#include "moc_StdLists.cpp"
