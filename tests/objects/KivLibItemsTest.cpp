// Library items: the "Source" property, lazy components, protection along chains, library
// values and the link of tutorial objects to items.
#include "ObjectsTestSupport.h"

#include "objects/KivLibItems.h"
#include "objects/KivLibraries.h"
#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"

#include <gtest/gtest.h>

namespace {

using kivtest::itemSource;

// Builds a TKivPage stream named LibPage whose only child is a TTestControl with the given colour
// and caption; a non-empty libName adds a KivObject.LibCompName so the item's control links to
// another library item.
QByteArray controlHolderStream(const QByteArray &caption, int color, const QByteArray &libName = QByteArray())
{
    Bytes b;
    b.signature().component("TKivPage", "LibPage").end();
    b.component("TTestControl", "Control1").prop("Color").valInt(color).prop("Caption").valStr(caption);
    if (!libName.isEmpty())
        b.prop("KivObject.LibCompName").valStr(libName);
    b.end().end();
    b.end();
    return b;
}

// One set of libraries with items the tests link to.
class LibraryFixture : public ::testing::Test
{
protected:
    TKivLibraries libraries;
    TKivLibrary *library = nullptr;

    // Opens an unnamed library; items appended to its list are what the lookups in these tests
    // find.
    void SetUp() override { library = libraries.OpenLibrary(QString(), true); }

    // Creates an item owned by the library, gives it a name, number and control class, reads its
    // source and appends it with no folder, so a control can link to it as "name#id".
    TKivLibControl *addControlItem(const QString &name, int id, const QByteArray &source)
    {
        auto *item = new TKivLibControl(library);
        item->SetKivName(name);
        item->SetID(id);
        item->SetLibObjClassName(QStringLiteral("TTestControl"));
        item->ReadSource(source);
        library->ItemList().append(TKivLibrary::TItemEntry{item, QString()});
        return item;
    }
};

TEST(KivLibItem, NewItemsGetDefaultNamesAndCategories)
{
    TComponent library;
    auto *a = new TKivLibControl(&library);
    auto *b = new TKivLibControl(&library);
    auto *page = new TKivLibPage(&library);
    auto *tup = new TKivLibTupPage(&library);
    auto *window = new TKivLibWindow(&library);
    // Default names count up per kind: controls share one counter, pages and tutorial pages
    // another, so the tutorial page gets 2.
    EXPECT_EQ(a->KivName(), QStringLiteral("Komponentenvorlage1"));
    EXPECT_EQ(b->KivName(), QStringLiteral("Komponentenvorlage2"));
    EXPECT_EQ(b->Name(), b->KivName());
    EXPECT_EQ(page->KivName(), QStringLiteral("Seitenvorlage1"));
    EXPECT_EQ(tup->KivName(), QStringLiteral("Seitenvorlage2"));
    EXPECT_EQ(window->KivName(), QStringLiteral("Fenstervorlage1"));
    EXPECT_EQ(a->Category(), tlcControl);
    EXPECT_EQ(page->Category(), tlcPage);
    EXPECT_EQ(tup->Category(), tlcTupPage);
    EXPECT_EQ(window->Category(), tlcWindow);
    // Of the flags checked, every item is runnable, and only the window item carries the script
    // flag.
    EXPECT_TRUE(a->GetDesignFlags().testFlag(tdfRunnable));
    EXPECT_FALSE(a->GetDesignFlags().testFlag(tdfScript));
    EXPECT_TRUE(window->GetDesignFlags().testFlag(tdfScript));
    // The category name is the enumerator's own spelling.
    EXPECT_EQ(LibCategoryName(tlcTupPage), QStringLiteral("tlcTupPage"));
}

TEST(KivLibItem, EmptySourceHasNoComponentAndKeepsItsClassName)
{
    TKivLibPage item;
    item.SetLibObjClassName(QStringLiteral("TKivPage"));
    // A single zero count means no component; the class name set before stays, and writing gives
    // the same four zero bytes back.
    item.ReadSource(Bytes().i32(0));
    EXPECT_EQ(item.GetComponent(), nullptr);
    EXPECT_EQ(item.LibObjClassName(), QStringLiteral("TKivPage"));
    EXPECT_EQ(item.WriteSource(), QByteArray(4, '\0'));
}

TEST(KivLibItem, SourceCountsAreCheckedAgainstTheData)
{
    TKivLibPage item;
    // A count larger than the data, a negative count and data too short for a count all throw
    // EReadError.
    EXPECT_THROW(item.ReadSource(Bytes().i32(100).raw("abc")), EReadError);
    EXPECT_THROW(item.ReadSource(Bytes().i32(-1)), EReadError);
    EXPECT_THROW(item.ReadSource(QByteArray("ab")), EReadError);
}

TEST(KivLibItem, PageComponentIsReadOnFirstUse)
{
    TKivLibPage item;
    item.SetKivName(QStringLiteral("Start"));
    item.ReadSource(itemSource(pageStream("TTestPage", "Page1", "Erste")));
    // Reading the source creates no component; GetComponent builds it on first use, takes the
    // class name from the stream and returns the same object afterwards.
    EXPECT_EQ(item.LoadedComponent(), nullptr);
    auto *page = qobject_cast<TTestPage *>(item.GetComponent());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->KivName(), QStringLiteral("Erste"));
    EXPECT_EQ(item.LibObjClassName(), QStringLiteral("TTestPage"));
    EXPECT_EQ(item.GetComponent(), page);

    // Written out again, the component is the source.
    const QByteArray written = item.WriteSource();
    TKivLibPage again;
    again.ReadSource(written);
    auto *copy = qobject_cast<TTestPage *>(again.GetComponent());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->KivName(), QStringLiteral("Erste"));

    // A component freed elsewhere is dropped and the class name forgotten.
    delete page;
    EXPECT_EQ(item.LoadedComponent(), nullptr);
    EXPECT_TRUE(item.LibObjClassName().isEmpty());
}

TEST(KivLibItem, ControlLivesOnItsHolderPage)
{
    TKivLibControl item;
    // The stream holds a page with the control; the item's component is the control, while the
    // page is kept as the holder page and owns it.
    item.ReadSource(itemSource(controlHolderStream("Vorlage", 3)));
    auto *control = qobject_cast<TTestControl *>(item.GetComponent());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Caption(), QStringLiteral("Vorlage"));
    ASSERT_NE(item.HolderPage(), nullptr);
    EXPECT_EQ(item.HolderPage()->Name(), QStringLiteral("LibPage"));
    EXPECT_EQ(control->Owner(), item.HolderPage());

    // A control from elsewhere is copied onto the holder page; the one passed in goes.
    TKivLibControl other;
    QPointer<TTestControl> loose = new TTestControl();
    loose->SetCaption(QStringLiteral("lose"));
    // A control not on a holder page is copied onto a new holder page and the one passed in is
    // deleted, which the QPointer shows by turning null.
    other.SetComponent(loose);
    EXPECT_TRUE(loose.isNull());
    auto *copy = qobject_cast<TTestControl *>(other.GetComponent());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Caption(), QStringLiteral("lose"));
    EXPECT_EQ(copy->Owner(), other.HolderPage());
    EXPECT_EQ(other.LibObjClassName(), QStringLiteral("TTestControl"));
}

TEST_F(LibraryFixture, LinkCopiesProtectedPropertiesAndFollowsChanges)
{
    TKivLibControl *item = addControlItem(QStringLiteral("Rot"), 17, itemSource(controlHolderStream("V", 0xFF)));
    // Protected names are given as a comma list with spaces after the commas.
    item->SetProtectedProps(QStringLiteral("Color, Ratio"));

    TTestControl control;
    // Setting the name "Rot#17" links the control to the item and copies only the protected Color;
    // Caption stays empty. Protection is checked without regard to letter case.
    control.GetKivObject()->SetLibCompName(QStringLiteral("Rot#17"));
    EXPECT_EQ(control.GetKivObject()->LibraryItem(), item);
    EXPECT_EQ(control.Color(), 0xFF);
    EXPECT_TRUE(control.Caption().isEmpty()); // not protected
    EXPECT_TRUE(IsProtected(&control, QStringLiteral("color")));
    EXPECT_FALSE(IsProtected(&control, QStringLiteral("Caption")));
    EXPECT_EQ(control.GetKivObject()->LibCompName(), QStringLiteral("Rot#17"));

    // The item changes: the next update copies again, and only then.
    static_cast<TTestControl *>(item->GetComponent())->SetColor(0x00FF00);
    item->DesignChanged();
    control.SetColor(1);
    control.GetKivObject()->UpdateFromLibrary();
    EXPECT_EQ(control.Color(), 0x00FF00);
    control.SetColor(1);
    control.GetKivObject()->UpdateFromLibrary();
    EXPECT_EQ(control.Color(), 1);

    // Freeing the item drops the link.
    delete item;
    EXPECT_EQ(control.GetKivObject()->LinkedItem(), nullptr);
}

TEST_F(LibraryFixture, PendingNameFindsByNumberWhenTheNameChanged)
{
    TKivLibControl *item = addControlItem(QStringLiteral("Neu"), 4711, itemSource(controlHolderStream("V", 1)));
    TTestControl control;
    // No item is named "Alt", but the number 4711 finds the renamed item, and the stored name is
    // rewritten to its current "Neu#4711".
    control.GetKivObject()->SetLibCompName(QStringLiteral("Alt#4711"));
    EXPECT_EQ(control.GetKivObject()->LibraryItem(), item);
    EXPECT_EQ(control.GetKivObject()->LibCompName(), QStringLiteral("Neu#4711"));

    // An empty name drops the link at once.
    control.GetKivObject()->SetLibCompName(QString());
    EXPECT_EQ(control.GetKivObject()->LinkedItem(), nullptr);
    EXPECT_TRUE(control.GetKivObject()->LibCompName().isEmpty());
}

TEST_F(LibraryFixture, MissingItemIsReportedOnceAndTheNameKept)
{
    addControlItem(QStringLiteral("Da"), 1, itemSource(controlHolderStream("V", 1)));
    TDialogRecorder recorder;
    TComponent owner;
    auto *control = new TTestControl(&owner);
    control->SetName(QStringLiteral("Button7"));
    control->GetKivObject()->SetLibCompName(QStringLiteral("Weg#99"));
    // Asked twice, the lookup shows only one warning box. Its text names the control's Name and
    // the item's name without the number.
    EXPECT_EQ(control->GetKivObject()->LibraryItem(), nullptr);
    EXPECT_EQ(control->GetKivObject()->LibraryItem(), nullptr);
    ASSERT_EQ(recorder.Boxes().size(), 1);
    EXPECT_EQ(recorder.Boxes().first().Type, mtWarning);
    EXPECT_EQ(recorder.Boxes().first().Text,
              QStringLiteral("Fehler in Komponente \"Button7\":\nVorlage \"Weg\" nicht gefunden!"));
    // Saving the control keeps the link it was read with.
    EXPECT_EQ(control->GetKivObject()->LibCompName(), QStringLiteral("Weg#99"));
}

TEST_F(LibraryFixture, ChainsProtectAndSupplyValuesFromLowerItems)
{
    TKivLibControl *lower = addControlItem(QStringLiteral("Basis"), 1, itemSource(controlHolderStream("unten", 7)));
    lower->SetProtectedProps(QStringLiteral("Caption"));
    // The upper item's control stream names "Basis#1", which chains it to the lower item.
    TKivLibControl *upper =
        addControlItem(QStringLiteral("Ableitung"), 2, itemSource(controlHolderStream("", 9, "Basis#1")));
    upper->SetProtectedProps(QStringLiteral("Color"));

    // With the chain flag set, Caption counts as protected through the lower item; without it only
    // the upper item's own list counts.
    EXPECT_TRUE(upper->IsProtected(QStringLiteral("Caption"), true));
    EXPECT_FALSE(upper->IsProtected(QStringLiteral("Caption"), false));
    EXPECT_EQ(upper->ChainedItem(), lower);

    TKivProtectedList list;
    // The chained list holds the lower item's Caption first, with the lower component as its
    // source, then the upper item's own Color.
    upper->ProtectedList(list, true);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Name, QStringLiteral("Caption"));
    EXPECT_EQ(list[0].Source, lower->GetComponent());
    EXPECT_EQ(list[1].Name, QStringLiteral("Color"));

    // The upper item's control took the lower item's caption when it was linked.
    QVariant value;
    // The chain supplies the lower item's caption; a name no item in the chain has gives false.
    ASSERT_TRUE(upper->LibraryValue(QStringLiteral("Caption"), true, value));
    EXPECT_EQ(value.toString(), QStringLiteral("unten"));
    EXPECT_FALSE(upper->LibraryValue(QStringLiteral("NoSuch"), true, value));

    TTestControl control;
    control.GetKivObject()->SetLibCompName(QStringLiteral("Ableitung#2"));
    control.GetKivObject()->UpdateFromLibrary(); // as a control does after loading
    // The control gets Caption from the lower item and Color 9 from the upper item's control,
    // which protects Color.
    EXPECT_EQ(control.Caption(), QStringLiteral("unten"));
    EXPECT_EQ(control.Color(), 9);
    EXPECT_TRUE(IsProtected(&control, QStringLiteral("Caption")));

    // A change of the lower item reaches the control through the upper one.
    const int before = upper->ChangeCount();
    static_cast<TTestControl *>(lower->GetComponent())->SetCaption(QStringLiteral("neu"));
    lower->DesignChanged();
    EXPECT_GT(upper->ChangeCount(), before);
    control.GetKivObject()->UpdateFromLibrary();
    EXPECT_EQ(control.Caption(), QStringLiteral("neu"));
}

TEST_F(LibraryFixture, ItemLinkedToItselfDoesNotLoop)
{
    // The item's control names the item itself, a one-step loop.
    TKivLibControl *item = addControlItem(QStringLiteral("Kreis"), 3, itemSource(controlHolderStream("", 1, "Kreis#3")));
    item->SetProtectedProps(QStringLiteral("Color"));
    // Chain walks stop on the loop: Caption is still not protected, the list holds only the own
    // Color, and ChangeCount returns.
    EXPECT_FALSE(item->IsProtected(QStringLiteral("Caption"), true));
    TKivProtectedList list;
    item->ProtectedList(list, true);
    EXPECT_EQ(list.size(), 1);
    QVariant value;
    EXPECT_TRUE(item->LibraryValue(QStringLiteral("Color"), true, value));
    item->ChangeCount();
}

TEST_F(LibraryFixture, FollowLibraryFindsPropertiesOfTheItemsComponent)
{
    TKivLibControl *item = addControlItem(QStringLiteral("P"), 5, itemSource(controlHolderStream("", 1)));
    TKivObject *itemObj = KivObjectOf(item->GetComponent());
    ASSERT_NE(itemObj, nullptr);
    // A tptLink property named Text is added to the item component's tutorial object, not to the
    // control.
    TKivProperty *inherited = itemObj->Props()->Add();
    inherited->SetName(QStringLiteral("Text"));
    inherited->SetPropType(tptLink);

    TTestControl control;
    control.GetKivObject()->SetLibCompName(QStringLiteral("P#5"));
    // The name is compared without letter case; the property is only found when the last argument
    // lets the search follow the library item.
    EXPECT_EQ(FindPropByName(control.GetKivObject(), AllKivPropTypes, QStringLiteral("text"), nullptr, false), nullptr);
    EXPECT_EQ(FindPropByName(control.GetKivObject(), AllKivPropTypes, QStringLiteral("text"), nullptr, true),
              inherited);
}

} // namespace
