// Lists of name=value entries: what each draw type shows, selecting by entry and by name, the
// selection and the entries as exercise values, streaming, and a learner's click.
#include "controls/ControlServices.h"
#include "controls/KivListBox.h"

#include "vcl/Filer.h"
#include "vcl/FormTestSupport.h"
#include "vcl/ObjectText.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

namespace {



// What both list controls answer, read through their published properties as scripts and
// value substitution read them.
QString prop(QObject *list, const char *name)
{
    return list->property(name).toString();
}

} // namespace

TEST(KivListBox, EntryParts)
{
    struct Case {
        const char *Entry, *Name, *Value;
    };
    const Case cases[] = {
        {"Bern=CH", "Bern", "CH"},
        {"Bern", "Bern", "Bern"},        // without "=" an entry is whole either way
        {"a=b=c", "a", "b=c"},           // the first "=" separates
        {"=leer", "", "leer"},
        {"Name=", "Name", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const QString entry = QString::fromUtf8(c.Entry);
        EXPECT_EQ(EntryName(entry), c.Name) << c.Entry;
        EXPECT_EQ(EntryValue(entry), c.Value) << c.Entry;
        EXPECT_EQ(EntryShownText(entry, dtName), c.Name) << c.Entry;
        EXPECT_EQ(EntryShownText(entry, dtValue), c.Value) << c.Entry;
        EXPECT_EQ(EntryShownText(entry, dtString), entry) << c.Entry;
    }
}

// Both lists select the same way; the combo box is the list box without multiple selection.
template <class T>
class KivEntryLists : public ::testing::Test
{
};
using ListClasses = ::testing::Types<TKivListbox, TKivCombobox>;
TYPED_TEST_SUITE(KivEntryLists, ListClasses);

TYPED_TEST(KivEntryLists, SelectByEntryOrNameAndReadTheParts)
{
    TypeParam list;
    list.Items()->SetCommaText("Bern=CH,Wien=AT,Paris");
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(prop(&list, "SelectedString"), "");

    list.setProperty("SelectedString", "wien=at"); // without case
    EXPECT_EQ(list.SelectedIndex(), 1);
    EXPECT_EQ(prop(&list, "SelectedString"), "Wien=AT");
    EXPECT_EQ(prop(&list, "SelectedName"), "Wien");
    EXPECT_EQ(prop(&list, "SelectedValue"), "AT");

    list.setProperty("SelectedName", "PARIS");
    EXPECT_EQ(list.SelectedIndex(), 2);
    EXPECT_EQ(prop(&list, "SelectedName"), "Paris");
    EXPECT_EQ(prop(&list, "SelectedValue"), "Paris");

    // A name is no entry: "Bern" finds nothing as a whole entry, and an unknown text clears.
    list.setProperty("SelectedString", "Bern");
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.setProperty("SelectedIndex", 0);
    EXPECT_EQ(prop(&list, "SelectedValue"), "CH");
    list.setProperty("SelectedName", "Rom");
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(prop(&list, "SelectedValue"), "");
}

TYPED_TEST(KivEntryLists, ExerciseValuesAreTheSelectionAndTheEntries)
{
    TypeParam list;
    IKivExerciseItem *item = Supports<IKivExerciseItem>(&list);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemTypes(), (TKivExpertItemTypes{tetEditText, tetList}));

    item->SetItemValue(tetList, QStringLiteral("\"Bern=CH\",\"Neu Delhi=IN\""));
    EXPECT_EQ(list.Items()->Count(), 2);
    EXPECT_EQ(list.Items()->Strings(1), "Neu Delhi=IN");
    item->SetItemValue(tetEditText, QStringLiteral("neu delhi=in"));
    EXPECT_EQ(list.SelectedIndex(), 1);

    QVariant value;
    item->GetItemValue(tetEditText, value);
    EXPECT_EQ(value.toString(), "Neu Delhi=IN");
    item->GetItemValue(tetList, value);
    EXPECT_EQ(value.toString(), "Bern=CH,\"Neu Delhi=IN\"");
    item->GetItemValue(tetText, value);
    EXPECT_FALSE(value.isValid());
    item->SetItemValue(tetText, QStringLiteral("x"));
    EXPECT_EQ(list.SelectedIndex(), 1);
}

TYPED_TEST(KivEntryLists, TheDrawTypeChoosesThePartShown)
{
    // Each list is drawn with a draw type and compared with a list whose entry is that part.
    std::unique_ptr<TForm> form(makeShownForm(300, 100));
    const auto shot = [&](const QString &entry, TKivStringDrawType drawType) {
        auto *list = place<TypeParam>(form.get(), 10, 10, 150, 60);
        list->SetBorderStyle(bsNone);
        list->Items()->SetText(entry);
        list->setProperty("SelectedIndex", 0);
        list->SetDrawType(drawType);
        QImage image = form->Host()->Screenshot().copy(10, 10, 150, 20);
        delete list;
        return image;
    };
    const QImage name = shot("Bern=CH", dtName);
    EXPECT_EQ(name, shot("Bern", dtString));
    EXPECT_NE(name, shot("Bern=CH", dtString));
    EXPECT_EQ(shot("Bern=CH", dtValue), shot("CH", dtString));
    // Without "=" the whole entry shows with every draw type.
    EXPECT_EQ(shot("Bern", dtValue), shot("Bern", dtString));
}

TEST(KivListBox, StreamsItsSelectionAndNotItsFixedStyle)
{
    TKivListbox list;
    list.setObjectName("Staedte");
    list.Items()->SetCommaText("Bern=CH,Wien=AT");
    list.SetDrawType(dtValue);
    list.SetSelectedName("Wien");
    const QString text = textForm(&list);
    EXPECT_TRUE(text.contains("DrawType = dtValue")) << qPrintable(text);
    EXPECT_TRUE(text.contains("SelectedIndex = 1"));
    EXPECT_FALSE(text.contains("Style"));
    EXPECT_FALSE(text.contains("SelectedString"));
    EXPECT_FALSE(text.contains("SelectedName"));

    TKivListbox copy;
    BytesToComponent(ComponentToBytes(&list), &copy);
    EXPECT_EQ(copy.SelectedString(), "Wien=AT");
    EXPECT_EQ(copy.DrawType(), dtValue);
    EXPECT_EQ(copy.Style(), lbOwnerDrawFixed);

    // A new list writes its draw type and selection too: they have no default.
    TKivListbox fresh;
    fresh.setObjectName("Neu");
    EXPECT_TRUE(textForm(&fresh).contains("DrawType = dtString"));
    EXPECT_TRUE(textForm(&fresh).contains("SelectedIndex = -1"));
}

TEST(KivListBox, ComboBoxKeepsItsSelectedEntryInTheStream)
{
    TKivCombobox combo;
    combo.setObjectName("Land");
    combo.Items()->SetCommaText("Bern=CH,Wien=AT,Rom=IT");
    combo.SetSelectedString("Rom=IT");
    const QString text = textForm(&combo);
    EXPECT_TRUE(text.contains("SelectedString = 'Rom=IT'")) << qPrintable(text);
    EXPECT_FALSE(text.contains("Style"));

    // The entry is found again even where the stored index no longer points at it (the
    // entries are written after the selection).
    const QString edited = QString(text).replace("SelectedIndex = 2", "SelectedIndex = 0");
    TKivCombobox copy;
    BytesToComponent(ObjectTextToBinary(edited), &copy);
    EXPECT_EQ(copy.SelectedIndex(), 2);
    EXPECT_EQ(copy.SelectedValue(), "IT");
}

TEST(KivListBox, APressHidesThePageFeedbackAndTheClickSelects)
{
    std::unique_ptr<TForm> form(makeShownForm(300, 200));
    QApplication::setActiveWindow(form->Host());
    auto *list = place<TKivListbox>(form.get(), 10, 10, 150, 100);
    list->Items()->SetCommaText("Bern=CH,Wien=AT");
    list->SetDrawType(dtName);
    auto *combo = place<TKivCombobox>(form.get(), 170, 10, 120, 21);
    combo->Items()->SetCommaText("eins,zwei");

    QStringList cleared;
    ControlServices().ClearFeedback = [&](TControl *control) { cleared << control->Name(); };
    list->SetName("Liste");
    combo->SetName("Auswahl");
    auto *widget = qobject_cast<QListWidget *>(list->NativeWidget());
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(1)).center());
    EXPECT_EQ(list->SelectedName(), "Wien");
    auto *comboWidget = qobject_cast<QComboBox *>(combo->NativeWidget());
    ASSERT_NE(comboWidget, nullptr);
    QTest::mousePress(comboWidget, Qt::LeftButton, {}, QPoint(10, 10));
    comboWidget->hidePopup();
    ControlServices().ClearFeedback = nullptr;
    EXPECT_EQ(cleared, QStringList({"Liste", "Auswahl"}));
}
