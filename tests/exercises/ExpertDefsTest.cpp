// Exercise definitions: the definitions file with its words, quotes and description sections,
// bindings that follow their controls, snapshots of real controls, and a page's own exercise
// type loaded from the shared definitions.
#include "exercises/KivExpertDefs.h"

#include "controls/KivDragDrop.h"
#include "controls/KivEditText.h"
#include "controls/KivPanel.h"
#include "vcl/Dialogs.h"
#include "vcl/FormTestSupport.h"
#include "common/StartState.h"
#include "projectfiles/KivLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Windows-1252 bytes of the lines, as an author's editor saves them.
QByteArray FileText(std::initializer_list<const char *> Lines)
{
    // Each line gets CRLF, the last one included, so the text ends with a line break just as a
    // saved file does.
    QByteArray bytes;
    for (const char *line : Lines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

// Each test loads FDefiner afresh, and FBoxes collects the error boxes the definer raises while
// reading.
class ExpertDefinerTest : public ::testing::Test
{
protected:
    // Builds a text with one section [M] holding the single line Item=Value, plus an
    // [M-Description] section when a description is given. It returns the parsed item, or null
    // unless exactly one module with one item came out, so callers can ASSERT on it.
    TKivExpertDefItem *LoadItem(const char *Value, const char *Description = nullptr)
    {
        QByteArray text = "[M]\r\nItem=" + QByteArray(Value) + "\r\n";
        if (Description)
            text += "[M-Description]\r\nItem=" + QByteArray(Description) + "\r\n";
        // This is called in loops on the same definer. The single-module check below passes on
        // every iteration, which shows that each load replaces what the previous one left.
        FDefiner.LoadFromText(text);
        if (FDefiner.Count() != 1 || FDefiner.Items(0)->ItemCount() != 1)
            return nullptr;
        return FDefiner.Items(0)->Item(0);
    }

    TKivExpertDefiner FDefiner;
    TDialogRecorder FBoxes;
};

TEST_F(ExpertDefinerTest, ReadsTypesItemsAndDescriptions)
{
    FDefiner.LoadFromText(FileText({
        "[Auswahl]",
        "Frage=FormatText,DB",
        "Antwort1=SelectButton,DB,Analyse",
        "Senden=ActionButton,Send",
        "Meldung=FormatText,RightText,WrongText,AutoShowWith,Rahmen",
        "[Auswahl-Description]",
        ".Title=Auswahlaufgabe",
        ".Description=\"Eine Frage, mit \"\"Antworten\"\"\"",
        "Antwort1=Erste,Ankreuzfeld",
    }));
    EXPECT_TRUE(FBoxes.Boxes().isEmpty());
    ASSERT_EQ(FDefiner.Count(), 1);
    // Module lookup ignores case, while Name keeps the spelling from the section header.
    TKivExpertDefModule *module = FDefiner.FindModule(QStringLiteral("AUSWAHL"));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Name(), QStringLiteral("Auswahl"));
    EXPECT_EQ(module->Title(), QStringLiteral("Auswahlaufgabe"));
    EXPECT_EQ(module->Description(), QStringLiteral("Eine Frage, mit \"Antworten\""));
    ASSERT_EQ(module->ItemCount(), 4);
    QStringList order;
    for (int i = 0; i < module->ItemCount(); ++i)
        order << module->Item(i)->Name();
    // Items keep the order in which the file lists them.
    EXPECT_EQ(order, QStringList({"Frage", "Antwort1", "Senden", "Meldung"}));

    // Item lookup ignores case as well. The description line supplies Title and Hint as its first
    // and second word.
    TKivExpertDefItem *answer = module->FindItem(QStringLiteral("antwort1"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Typ(), tetSelectButton);
    EXPECT_EQ(answer->Opts(), TKivExpertItemOpts(teoDB | teoAnalyse));
    EXPECT_EQ(answer->Title(), QStringLiteral("Erste"));
    EXPECT_EQ(answer->Hint(), QStringLiteral("Ankreuzfeld"));
    TKivExpertDefItem *message = module->FindItem(QStringLiteral("Meldung"));
    EXPECT_EQ(message->Opts(), TKivExpertItemOpts(teoRightText | teoWrongText | teoAutoShowWith));
    // The word after AutoShowWith is stored as the item to show, not as an item of its own, as the
    // null lookup below confirms.
    EXPECT_EQ(message->AutoShowItem(), QStringLiteral("Rahmen"));
    EXPECT_EQ(message->Title(), QStringLiteral("Meldung")) << "no description line: the name is the title";
    EXPECT_EQ(message->Hint(), QString());
    EXPECT_EQ(module->FindItem(QStringLiteral("Rahmen")), nullptr);
}

TEST_F(ExpertDefinerTest, ItemValueWords)
{
    struct Case
    {
        const char *value;
        TKivExpertItemType typ;
        TKivExpertItemOpts opts;
        const char *autoShowItem;
        QStringList boxes;
    };
    // Words are split by commas or spaces and read without regard to case. The word after
    // AutoShowWith is taken whole, even when it is quoted with commas and spaces inside. Text,
    // FormatText and Picture together end as tetPicture, and empty words between commas are
    // skipped. Each unknown word raises its own box while the other words are still read, and an
    // empty value gives tetUnknown without any box.
    const Case cases[] = {
        {"formattext, db", tetFormatText, teoDB, "", {}},
        {"EditText Analyse  Must", tetEditText, teoAnalyse | teoMust, "", {}},
        {"Text,AutoShowWith,Y,Analyse", tetText, teoAutoShowWith | teoAnalyse, "Y", {}},
        {"Text,AutoShowWith,\"Rahmen 2, links\"", tetText, teoAutoShowWith, "Rahmen 2, links", {}},
        {"Text,AutoShowWith", tetText, teoAutoShowWith, "", {}},
        {"Text,FormatText,Picture", tetPicture, {}, "", {}},
        {"\"Drag\",,RandomPos", tetDrag, teoRandomPos, "", {}},
        {"Text,Bogus,Send", tetText, teoSend, "", {"Unbekannter Expert-Parameter: \"Bogus\""}},
        {"\"Ein Wort\",DB,tetList", tetUnknown, teoDB, "",
         {"Unbekannter Expert-Parameter: \"Ein Wort\"", "Unbekannter Expert-Parameter: \"tetList\""}},
        {"", tetUnknown, {}, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        FBoxes.Clear();
        TKivExpertDefItem *item = LoadItem(c.value);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Typ(), c.typ);
        EXPECT_EQ(item->Opts(), c.opts);
        EXPECT_EQ(item->AutoShowItem(), QString::fromLatin1(c.autoShowItem));
        QStringList texts;
        for (const TDialogBox &box : FBoxes.Boxes()) {
            texts << box.Text;
            // Every report is an error box.
            EXPECT_EQ(box.Type, mtError);
        }
        EXPECT_EQ(texts, c.boxes);
    }
}

TEST_F(ExpertDefinerTest, ItemDescriptions)
{
    struct Case
    {
        const char *description;
        const char *title;
        const char *hint;
    };
    // Title and Hint are the first two words, and quoted words keep their spaces and commas. With
    // one word the hint is empty, and with an empty description the item name "Item" becomes the
    // title.
    const Case cases[] = {
        {"Erste Zweite Dritte", "Erste", "Zweite"},
        {"\"Erste Antwort\",\"Ein Hinweis, mit Komma\"", "Erste Antwort", "Ein Hinweis, mit Komma"},
        {"Nur", "Nur", ""},
        {"", "Item", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        TKivExpertDefItem *item = LoadItem("Text", c.description);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Title(), QString::fromLatin1(c.title));
        EXPECT_EQ(item->Hint(), QString::fromLatin1(c.hint));
    }
}

TEST_F(ExpertDefinerTest, SectionsAndFilter)
{
    // A section whose name begins with a dot is not a module, and neither is "Beta-desc". A
    // description section may come before its module. Lines with an empty name or without "=" are
    // skipped.
    const QByteArray text = FileText({
        "[.Vorlage]", "A=Text",
        "[Alpha]", "A=Text", "=Text", "ohneGleich",
        "[Beta-desc]", "B=Text",
        "[Gamma-Description]", ".Title=G",
        "[Gamma]", "G=Text",
        "[Delta]", "D=Text",
    });
    auto names = [this] {
        QStringList list;
        for (int i = 0; i < FDefiner.Count(); ++i)
            list << FDefiner.Items(i)->Name();
        return list;
    };
    FDefiner.LoadFromText(text);
    EXPECT_EQ(names(), QStringList({"Alpha", "Gamma", "Delta"}));
    EXPECT_EQ(FDefiner.FindModule(QStringLiteral("alpha"))->ItemCount(), 1) << "lines without a name are skipped";
    EXPECT_EQ(FDefiner.FindModule(QStringLiteral("Gamma"))->Title(), QStringLiteral("G"));
    // A module without a description takes its name as its title.
    EXPECT_EQ(FDefiner.FindModule(QStringLiteral("Delta"))->Title(), QStringLiteral("Delta"));
    EXPECT_EQ(FDefiner.IndexOfModule(QStringLiteral("DELTA")), 2);
    // IndexOfModule ignores case and gives -1 for a name that is not a module.
    EXPECT_EQ(FDefiner.IndexOfModule(QStringLiteral("Beta")), -1);

    // The filter is a comma-separated list that ignores case and may quote names. Only listed
    // sections load, and listing a section that is skipped anyway does not turn it into a module.
    FDefiner.LoadFromText(text, QStringLiteral("delta, \".Vorlage\",Beta-desc"));
    EXPECT_EQ(names(), QStringList({"Delta"}));
}

TEST_F(ExpertDefinerTest, LoadFromFileReplacesAndReportsMissingFile)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("TestExpert.txd"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FileText({"[Auswahl]", "Frage=FormatText", "[Zuordnung]", "Wort=Drag"}));
    file.close();

    // Loading the same file twice still gives two modules, so a load replaces the content instead
    // of appending to it.
    ASSERT_TRUE(FDefiner.LoadFromFile(fileName));
    ASSERT_TRUE(FDefiner.LoadFromFile(fileName));
    EXPECT_EQ(FDefiner.Count(), 2) << "a second load leaves one copy of each module";
    EXPECT_EQ(FDefiner.Items(0)->ItemCount(), 1);

    // A missing file returns false and leaves the definer empty.
    EXPECT_FALSE(FDefiner.LoadFromFile(dir.filePath(QStringLiteral("fehlt.txd"))));
    EXPECT_EQ(FDefiner.Count(), 0);

    // A server that does not have the file is no different.
    struct NoServerFile : TKivFileLoader
    {
        NoServerFile() : TKivFileLoader(QString()) {}
        QString Resolve(const QString &name, bool) override { throw EKivLoadError(QStringLiteral("Download von %1").arg(name)); }
    } server;
    // The definer is filled again first, so the failure that follows is seen emptying a filled
    // definer.
    ASSERT_TRUE(FDefiner.LoadFromFile(fileName));
    // The global loader is set only around the failing load and reset to null right after it.
    kiv::FileLoader = &server;
    EXPECT_FALSE(FDefiner.LoadFromFile(fileName));
    kiv::FileLoader = nullptr;
    EXPECT_EQ(FDefiner.Count(), 0);
    // Neither the missing file nor the failed download raised a box.
    EXPECT_TRUE(FBoxes.Boxes().isEmpty());
}

TEST_F(ExpertDefinerTest, CopiesKeepEveryPropertyAndTheFontOnlyWhenAssigned)
{
    // These definer-level values must reach the copy, just as the module and item properties must.
    FDefiner.SetDefID(7);
    FDefiner.SetConnectName(QStringLiteral("Verbindung"));
    TKivExpertDefModule *module = FDefiner.Add();
    module->SetName(QStringLiteral("M"));
    module->SetPreviewLeft(3);
    TKivExpertDefItem *plain = module->ItemList()->Add();
    plain->SetName(QStringLiteral("Plain"));
    plain->SetEditRight(40);
    TKivExpertDefItem *styled = module->ItemList()->Add();
    styled->SetName(QStringLiteral("Styled"));
    styled->EditFont()->SetName(QStringLiteral("Courier New"));
    // The font counts as assigned only for the item whose font name was set.
    EXPECT_FALSE(plain->EditFontAssigned());
    EXPECT_TRUE(styled->EditFontAssigned());

    TKivExpertDefiner copy;
    // Assign copies modules and items, and each item's assigned flag travels with it together with
    // the font name.
    copy.Assign(&FDefiner);
    EXPECT_EQ(copy.DefID(), 7);
    EXPECT_EQ(copy.ConnectName(), QStringLiteral("Verbindung"));
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0)->PreviewLeft(), 3);
    ASSERT_EQ(copy.Items(0)->ItemCount(), 2);
    EXPECT_EQ(copy.Items(0)->Item(0)->EditRight(), 40);
    EXPECT_FALSE(copy.Items(0)->Item(0)->EditFontAssigned());
    EXPECT_TRUE(copy.Items(0)->Item(1)->EditFontAssigned());
    EXPECT_EQ(copy.Items(0)->Item(1)->EditFont()->Name(), QStringLiteral("Courier New"));
}

// ---------------------------------------------------------------------------------------------

// A page with an entry field, and a word panel with its drag over a drop target.
struct ExercisePage
{
    // The form owns every control and is freed with the page. The drag sits inside the word panel,
    // and the drop sits inside the target panel.
    std::unique_ptr<TForm> form{kivtest::makeShownForm(400, 300)};
    TKivEditText *edit = new TKivEditText(form.get());
    TKivPanel *word = new TKivPanel(form.get());
    TKivDrag *drag = new TKivDrag(form.get());
    TKivPanel *target = new TKivPanel(form.get());
    TKivDrop *drop = new TKivDrop(form.get());

    // SetBounds takes left, top, width and height, while a TRect checked later holds left, top,
    // right and bottom. So the edit at 10,10 sized 100 by 24 becomes (10, 10, 110, 34).
    ExercisePage()
    {
        edit->SetName(QStringLiteral("Eingabe"));
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 100, 24);
        edit->SetEditText(QStringLiteral("Anfang"));
        word->SetName(QStringLiteral("Wort"));
        word->SetParent(form.get());
        word->SetBounds(20, 60, 60, 30);
        drag->SetName(QStringLiteral("Ziehen"));
        drag->SetParent(word);
        target->SetName(QStringLiteral("Feld"));
        target->SetParent(form.get());
        target->SetBounds(200, 150, 100, 60);
        drop->SetName(QStringLiteral("Ziel"));
        drop->SetParent(target);
    }
};

// Reads a value through the same interface a script uses and returns it as a string, so an unset
// value gives an empty string.
QString ValueOf(IKivExerciseItem *Item, TKivExpertItemType Type)
{
    QVariant value;
    Item->GetItemValue(Type, value);
    return value.toString();
}

TEST(ExpertObjState, RestoresValueVisibilityAlignAndBounds)
{
    ExercisePage page;
    TKivExpertObjState state;
    // Capture stores the control's value, visibility, alignment and bounds, and Restore sets all
    // of them back.
    state.Capture(page.edit, tetEditText);
    EXPECT_EQ(state.Value().toString(), QStringLiteral("Anfang"));

    page.edit->SetEditText(QStringLiteral("Antwort"));
    page.edit->SetVisible(false);
    page.edit->SetAlign(alBottom);
    state.Restore();
    EXPECT_EQ(page.edit->EditText(), QStringLiteral("Anfang"));
    EXPECT_TRUE(page.edit->Visible());
    EXPECT_EQ(page.edit->Align(), alNone);
    EXPECT_EQ(page.edit->BoundsRect(), TRect(10, 10, 110, 34));
}

TEST(ExpertObjState, DragStandsForTheControlItMoves)
{
    ExercisePage page;
    ASSERT_EQ(page.drag->Control(), page.word);
    TKivExpertObjState state;
    // For a drag, the stored layout is that of the control it moves. The word panel at 20,60 sized
    // 60 by 30 gives (20, 60, 80, 90), and the value starts empty.
    state.Capture(page.drag, tetDrag);
    EXPECT_EQ(state.Value().toString(), QString());
    EXPECT_EQ(state.BoundsRect(), TRect(20, 60, 80, 90));

    page.drag->SetItemValue(tetDrag, QStringLiteral("Ziel"));
    ASSERT_EQ(ValueOf(page.drag, tetDrag), QStringLiteral("Ziel"));
    page.word->SetVisible(false);
    // Restore clears the stored target name, shows the panel again and keeps it on the form at its
    // old place.
    state.Restore();
    EXPECT_EQ(ValueOf(page.drag, tetDrag), QString());
    EXPECT_TRUE(page.word->Visible());
    EXPECT_EQ(page.word->Parent(), page.form.get());
    EXPECT_EQ(page.word->BoundsRect(), TRect(20, 60, 80, 90));
}

TEST(ExpertObjState, ComponentWithoutControlKeepsOnlyTheValue)
{
    ExercisePage page;
    // Without a control there is no layout to store, only the value.
    page.drag->SetControl(nullptr);
    TKivExpertObjState state;
    state.Capture(page.drag, tetDrag);
    EXPECT_FALSE(state.HasLayout());
    // The component is deleted after the capture, and Restore then leaves everything alone.
    delete page.drag;
    state.Restore(); // the control is gone: nothing to do, nothing to crash
}

TEST(ExpertObj, BindingFollowsItsControlAndSnapshotsOnce)
{
    ExercisePage page;
    TKivExpertObjCollection list;
    TKivExpertObj *binding = list.Add();
    binding->SetObjIdName(QStringLiteral("Antwort"));
    binding->SetTyp(tetEditText);
    binding->SetObj(page.edit);
    // FindObj ignores case and returns null for an unknown name. ExerciseItem is the control seen
    // through its exercise interface.
    EXPECT_EQ(list.FindObj(QStringLiteral("ANTWORT")), binding);
    EXPECT_EQ(list.FindObj(QStringLiteral("Frage")), nullptr);
    EXPECT_EQ(binding->ExerciseItem(), static_cast<IKivExerciseItem *>(page.edit));

    binding->SaveInitialState();
    page.edit->SetEditText(QStringLiteral("Zweiter Stand"));
    // A second SaveInitialState keeps the first snapshot, so restoring brings back "Anfang" and
    // not the later text.
    binding->SaveInitialState(); // the first snapshot stays
    binding->RestoreInitialState();
    EXPECT_EQ(page.edit->EditText(), QStringLiteral("Anfang"));

    TKivExpertObj copy;
    // Assign copies the control, the name and the type into a binding that belongs to no list.
    copy.Assign(binding);
    EXPECT_EQ(copy.Obj(), page.edit);
    EXPECT_EQ(copy.ObjIdName(), QStringLiteral("Antwort"));
    EXPECT_EQ(copy.Typ(), tetEditText);

    // Deleting the control clears Obj in both the binding and its copy, while the name stays.
    // Restoring afterwards is skipped.
    delete page.edit;
    EXPECT_EQ(binding->Obj(), nullptr);
    EXPECT_EQ(copy.Obj(), nullptr);
    EXPECT_EQ(binding->ObjIdName(), QStringLiteral("Antwort"));
    EXPECT_EQ(binding->ExerciseItem(), nullptr);
    binding->RestoreInitialState(); // skipped
}

// ---------------------------------------------------------------------------------------------

class ExpertObjCollectionTest : public ::testing::Test
{
protected:
    // Loads the shared definitions in which library names are looked up. TearDown clears them, so
    // no other test sees this module.
    void SetUp() override
    {
        ExpertDefiner()->LoadFromText(FileText({
            "[Auswahl]", "Frage=FormatText,DB", "Antwort=SelectButton,Analyse",
            "[Auswahl-Description]", ".Title=Auswahlaufgabe", ".Description=Eine Frage",
        }));
    }
    void TearDown() override { ExpertDefiner()->Clear(); }

    TDialogRecorder FBoxes;
};

TEST_F(ExpertObjCollectionTest, NewListHasRandomNameAndCurrentModuleOnDemand)
{
    TKivExpertObjCollection list;
    bool ok = false;
    // A new list names itself with a random number from 0 to 2147483646.
    const qint64 number = list.Name().toLongLong(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 2147483646);
    EXPECT_FALSE(list.IsDefinerStored());
    // The first call creates CurrentModule inside the list's own definer, which is not stored.
    // Later calls return the same empty module.
    TKivExpertDefModule *module = list.CurrentModule();
    ASSERT_TRUE(module);
    EXPECT_EQ(list.Definer()->Count(), 1);
    EXPECT_EQ(list.CurrentModule(), module);
    EXPECT_EQ(module->ItemCount(), 0);
}

TEST_F(ExpertObjCollectionTest, LibModuleNameLoadsTheSharedType)
{
    TKivExpertObjCollection list;
    list.Add()->SetObjIdName(QStringLiteral("Alt"));
    list.SetTitle(QStringLiteral("Alter Titel"));
    // The lookup ignores case. Loading the shared type drops the list's bindings and takes its
    // title and description.
    list.SetLibModuleName(QStringLiteral("auswahl"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Title(), QStringLiteral("Auswahlaufgabe"));
    EXPECT_EQ(list.Description(), QStringLiteral("Eine Frage"));
    ASSERT_EQ(list.Definer()->Count(), 1);
    EXPECT_EQ(list.CurrentModule()->ItemCount(), 2);
    EXPECT_EQ(list.CurrentModule()->Item(1)->Typ(), tetSelectButton);
    EXPECT_NE(list.CurrentModule(), ExpertDefiner()->Items(0)) << "a copy, not the shared module";

    list.SetTitle(QStringLiteral("Eigener Titel"));
    // An unknown name clears the title but keeps the module that was loaded before.
    list.SetLibModuleName(QStringLiteral("Unbekannt"));
    EXPECT_EQ(list.Title(), QString());
    EXPECT_EQ(list.CurrentModule()->ItemCount(), 2) << "an unknown name keeps the current module";
}

TEST_F(ExpertObjCollectionTest, KnownNameReplacesTheModuleUnknownNameIsJustStored)
{
    TKivExpertObjCollection list;
    // A name that is not a shared type is only stored, and the list's own module stays as it is.
    list.CurrentModule()->SetName(QStringLiteral("Eigenes"));
    list.SetName(QStringLiteral("Frei"));
    EXPECT_EQ(list.Name(), QStringLiteral("Frei"));
    EXPECT_EQ(list.CurrentModule()->Name(), QStringLiteral("Eigenes"));

    // A known name replaces both the module and the title, while Name keeps the spelling that was
    // given.
    list.SetName(QStringLiteral("AUSWAHL"));
    EXPECT_EQ(list.Name(), QStringLiteral("AUSWAHL"));
    EXPECT_EQ(list.CurrentModule()->Name(), QStringLiteral("Auswahl"));
    EXPECT_EQ(list.Title(), QStringLiteral("Auswahlaufgabe"));

    TKivExpertObjCollection other;
    other.Add();
    // After Assign the other list still holds its one binding and keeps a name of its own.
    other.Assign(&list);
    EXPECT_EQ(other.Count(), 1) << "assigning a binding list copies nothing";
    EXPECT_NE(other.Name(), list.Name());
}

} // namespace
