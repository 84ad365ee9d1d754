/*
 * Tests the list box and combo box controls through streaming and through their native QListWidget
 * and QComboBox widgets. Streaming checks which properties are written and that a combo box writes
 * ItemIndex before its items. It also checks that reading still lands on the stored index. Widget
 * tests cover sorting, and that setting the index in code raises no click while a user's click
 * does. They also cover client coordinates in mouse events, multi-selection, and owner drawing
 * through OnDrawItem at a fixed item height. Last come the combo box's click, select and change
 * events, with a list-only style that accepts only item texts.
 */
#include "FormTestSupport.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"
#include "vcl/StdLists.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

namespace {



// Gives the centre of a row's rectangle in viewport coordinates, where the simulated mouse events
// are sent.
QPoint centreOfRow(QListWidget *list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

} // namespace

TEST(StdLists, WritesTheOriginalsPublishedProperties)
{
    TListBox list;
    list.setObjectName("ListBox1");
    QString text = textForm(&list);
    EXPECT_TRUE(text.contains("ItemHeight = 16")) << text.toStdString(); // always written
    EXPECT_FALSE(text.contains("ItemIndex"));
    EXPECT_FALSE(text.contains("TabStop"));
    list.Items()->SetCommaText("Bern=CH,Wien=AT");
    list.SetMultiSelect(true);
    list.SetStyle(lbOwnerDrawFixed);
    text = textForm(&list);
    EXPECT_TRUE(text.contains("Items.Strings = ("));
    EXPECT_TRUE(text.contains("MultiSelect = True"));
    EXPECT_TRUE(text.contains("Style = lbOwnerDrawFixed"));

    TComboBox combo;
    combo.setObjectName("ComboBox1");
    combo.Items()->SetCommaText("eins,zwei,drei");
    combo.SetStyle(csOwnerDrawFixed);
    combo.SetItemIndex(1);
    text = textForm(&combo);
    EXPECT_TRUE(text.contains("ItemIndex = 1"));
    EXPECT_TRUE(text.contains("Text = 'zwei'"));
    EXPECT_LT(text.indexOf("ItemIndex"), text.indexOf("Items.Strings")); // the items come last

    // Reading applies the item index once the items are there.
    TComboBox copy;
    BytesToComponent(ComponentToBytes(&combo), &copy);
    EXPECT_EQ(copy.ItemIndex(), 1);
    EXPECT_EQ(copy.Text(), "zwei");
    EXPECT_EQ(copy.Style(), csOwnerDrawFixed);
}

TEST(StdLists, ListBoxSelectionFromCodeAndFromTheUser)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 150));
    QApplication::setActiveWindow(form->Host());
    auto *box = place<TListBox>(form.get(), 10, 10, 120, 100);
    box->Items()->SetCommaText("c,a,b");
    // Turning Sorted on reorders the existing items, c,a,b becoming a,b,c, and the widget follows.
    box->SetSorted(true);
    EXPECT_EQ(box->Items()->CommaText(), "a,b,c");
    auto *list = qobject_cast<QListWidget *>(box->NativeWidget());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "a");

    int clicks = 0, doubleClicks = 0;
    box->OnClick() = [&](TObject *) { ++clicks; };
    box->OnDblClick() = [&](TObject *) { ++doubleClicks; };
    box->SetItemIndex(2);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(clicks, 0); // setting the index in code is no click

    QPoint pressedAt(-1, -1);
    box->OnMouseDown() = [&](TObject *, TMouseButton button, TShiftState, int x, int y) {
        if (button == mbLeft)
            pressedAt = QPoint(x, y);
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOfRow(list, 1));
    // OnMouseDown reports coordinates relative to the control, so the viewport point is mapped
    // into the list widget for the comparison.
    EXPECT_EQ(pressedAt, list->viewport()->mapTo(list, centreOfRow(list, 1))); // client coordinates
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_TRUE(box->Selected(1));
    // The user's click on row 1 selects it and raises OnClick once.
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centreOfRow(list, 1));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_TRUE(box->Focused());

    box->Items()->Delete(2);
    EXPECT_EQ(list->count(), 2);
    box->Items()->Clear();
    // Clearing the items leaves no selection, so ItemIndex is -1.
    EXPECT_EQ(box->ItemIndex(), -1);

    box->Items()->SetCommaText("x,y,z");
    box->SetMultiSelect(true);
    // The widget is looked up again after MultiSelect changes rather than reusing the earlier
    // pointer.
    list = qobject_cast<QListWidget *>(box->NativeWidget());
    box->SetSelected(0, true);
    box->SetSelected(2, true);
    // Items 0 and 2 are selected together while item 1 stays unselected.
    EXPECT_EQ(box->SelCount(), 2);
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
}

TEST(StdLists, OwnerDrawnItemsAreDrawnByTheDrawItemEvent)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 150));
    auto *box = place<TListBox>(form.get(), 0, 0, 120, 100);
    box->SetBorderStyle(bsNone);
    box->SetStyle(lbOwnerDrawFixed);
    // With no border and the box at 0,0, row n spans n * 20 to n * 20 + 20 in the screenshot.
    box->SetItemHeight(20);
    box->Items()->SetCommaText("Bern=CH,Wien=AT");
    std::vector<std::pair<int, TRect>> drawn;
    box->OnDrawItem() = [&](TWinControl *control, int index, TRect rect, TOwnerDrawState) {
        EXPECT_EQ(control, box);
        drawn.emplace_back(index, rect);
        TCanvas *c = box->Canvas();
        c->Brush()->SetColor(index == 0 ? TColor(0x0000FF) : TColor(0xFF0000));
        c->FillRect(rect);
    };
    const QImage shot = form->Host()->Screenshot();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].second, TRect(0, 0, 120, 20)); // client coordinates, the fixed height
    EXPECT_EQ(drawn[1].second.Top, 20);
    // Item 0 is filled with 0x0000FF and shows red at y 10, and item 1 with 0xFF0000 shows blue at
    // y 30. Row 50 lies below both items, on the white background.
    EXPECT_EQ(shot.pixel(60, 10), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(60, 30), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(60, 50), qRgb(255, 255, 255));

    // Without a handler the item's text is drawn on the prepared colours.
    box->OnDrawItem() = nullptr;
    box->SetItemIndex(0);
    const QImage plain = form->Host()->Screenshot();
    // Item 0 is selected, so x 110, past its text, shows the highlight colour, while unselected
    // item 1 stays white.
    EXPECT_EQ(plain.pixel(110, 10), QColor(ColorToQColor(clHighlight)).rgb());
    EXPECT_EQ(plain.pixel(110, 30), qRgb(255, 255, 255));
}

TEST(StdLists, ComboBoxEvents)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 100));
    QApplication::setActiveWindow(form->Host());
    auto *box = place<TComboBox>(form.get(), 10, 10, 150, 21);
    box->Items()->SetCommaText("eins,zwei,drei");
    auto *combo = qobject_cast<QComboBox *>(box->NativeWidget());
    ASSERT_NE(combo, nullptr);
    // The default style gives an editable combo box.
    EXPECT_TRUE(combo->isEditable());
    QStringList log;
    box->OnChange() = [&](TObject *) { log << "change:" + box->Text(); };
    box->OnClick() = [&](TObject *) { log << "click"; };
    box->OnSelect() = [&](TObject *) { log << QStringLiteral("select:%1").arg(box->ItemIndex()); };

    box->SetItemIndex(2);
    EXPECT_EQ(box->Text(), "drei");
    EXPECT_EQ(combo->currentText(), "drei");
    // Setting the index in code shows its text but raises none of the three events.
    EXPECT_TRUE(log.isEmpty());

    Q_EMIT combo->activated(1); // the user picks an item
    EXPECT_EQ(box->ItemIndex(), 1);
    // A pick by the user raises OnClick then OnSelect, with ItemIndex already updated.
    EXPECT_EQ(log, QStringList({"click", "select:1"}));

    log.clear();
    box->SetFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "vier");
    EXPECT_EQ(box->Text(), "vier");
    // Typed text that matches no item leaves ItemIndex -1, and the last OnChange sees the whole
    // text.
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(log.last(), "change:vier");

    // A list-only combo box takes only texts of its items.
    box->SetStyle(csDropDownList);
    // The widget is looked up again after the style change.
    combo = qobject_cast<QComboBox *>(box->NativeWidget());
    EXPECT_FALSE(combo->isEditable());
    box->SetText("zwei");
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(combo->currentIndex(), 1);
    box->SetText("nicht da");
    EXPECT_EQ(box->ItemIndex(), -1);
    // In list-only style, a text that is no item clears both the index and the text.
    EXPECT_EQ(box->Text(), "");
}
