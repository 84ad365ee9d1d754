// Library files written byte by byte (format versions 3000 and 3001, folders, chains), the set
// of loaded libraries, item lookup and the library tree.
#include "ObjectsTestSupport.h"

#include "common/StartState.h"
#include "objects/KivLibraries.h"
#include "projectfiles/KivLoader.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using kivtest::libraryFile;
using kivtest::LibItemDef;

// Name and KivName are the same; no source stream is set, and the folder is empty unless given.
LibItemDef controlItem(const QByteArray &name, qint32 id, const QByteArray &folder = QByteArray())
{
    LibItemDef item;
    item.ClassName = "TKivLibControl";
    item.Name = name;
    item.KivName = name;
    item.ID = id;
    item.ObjClassName = "TTestControl";
    item.Category = "tlcControl";
    item.Folder = folder;
    return item;
}

// Page items carry a source stream of a TTestPage named P whose KivName is the item's name.
LibItemDef pageItem(const QByteArray &cls, const QByteArray &name, qint32 id, const QByteArray &category)
{
    LibItemDef item;
    item.ClassName = cls;
    item.Name = name;
    item.KivName = name;
    item.ID = id;
    item.ObjClassName = "TTestPage";
    item.Category = category;
    item.SourceStream = pageStream("TTestPage", "P", name);
    return item;
}

class LibraryFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Records every message box the library code shows, so tests can count warnings and errors.
    TDialogRecorder recorder;

    QString write(const QString &name, const QByteArray &data)
    {
        // Writes into the temporary folder, expects success and returns the full path.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(kivtest::writeAll(path, data));
        return path;
    }
};

TEST_F(LibraryFiles, FormatVersionsWithAndWithoutFolders)
{
    TKivLibraries libraries;
    // The same items in both formats: only 3001 keeps the folder, 3000 reads it as empty. Items
    // are owned by their library, and no message box appears.
    for (int version : {3000, 3001}) {
        SCOPED_TRACE(version);
        const QString path = write(QStringLiteral("v%1.tpl").arg(version),
                                   libraryFile(version, {controlItem("Knopf", 10, "Eingaben"),
                                                         pageItem("TKivLibPage", "Seite", 11, "tlcPage"),
                                                         controlItem("Feld", 12, "")}));
        TKivLibrary *lib = libraries.OpenLibrary(path, false);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(lib->FormatVersion(), version);
        EXPECT_EQ(lib->Title(), QStringLiteral("Bibliothek"));
        ASSERT_EQ(lib->Items().size(), 3);
        EXPECT_EQ(lib->Items()[0].Item->KivName(), QStringLiteral("Knopf"));
        EXPECT_EQ(lib->Items()[0].Item->ID(), 10);
        EXPECT_EQ(lib->Items()[0].Folder, version >= 3001 ? QStringLiteral("Eingaben") : QString());
        EXPECT_TRUE(qobject_cast<TKivLibPage *>(lib->Items()[1].Item));
        EXPECT_EQ(lib->Items()[2].Folder, QString());
        EXPECT_EQ(lib->Items()[0].Item->Owner(), lib);
    }
    EXPECT_TRUE(recorder.Boxes().isEmpty()) << recorder.Texts().join(u'|').toStdString();
}

TEST_F(LibraryFiles, TheLastComponentOfAnItemListIsTheItem)
{
    LibItemDef item = controlItem("Knopf", 10);
    // An extra component stream comes before the item in its list; only the last component becomes
    // the item.
    item.Before = {pageStream("TTestPage", "Vorher", "x")};
    TKivLibraries libraries;
    TKivLibrary *lib = libraries.OpenLibrary(write(QStringLiteral("a.tpl"), libraryFile(3001, {item})), false);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib->Items().size(), 1);
    EXPECT_EQ(lib->Items()[0].Item->KivName(), QStringLiteral("Knopf"));
}

TEST_F(LibraryFiles, ItemsWithEqualComponentNamesAllLoad)
{
    QList<LibItemDef> items;
    for (int i = 0; i < 3; ++i) {
        // All three share the component name "Gleich" but get different KivNames.
        items << controlItem("Gleich", i);
        items.last().KivName = "K" + QByteArray::number(i);
    }
    TKivLibraries libraries;
    TKivLibrary *lib = libraries.OpenLibrary(write(QStringLiteral("d.tpl"), libraryFile(3001, items)), false);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib->Items().size(), 3);
    EXPECT_EQ(lib->Items()[0].Item->Name(), QStringLiteral("Gleich"));
    // The first keeps the stored name; later ones get new names from the class, while the KivName
    // stays as stored.
    EXPECT_EQ(lib->Items()[1].Item->Name(), QStringLiteral("KivLibControl1"));
    EXPECT_EQ(lib->Items()[2].Item->Name(), QStringLiteral("KivLibControl2"));
    EXPECT_EQ(lib->Items()[2].Item->KivName(), QStringLiteral("K2"));
}

TEST_F(LibraryFiles, EmptyListAndEmptyName)
{
    TKivLibraries libraries;
    TKivLibrary *lib = libraries.OpenLibrary(write(QStringLiteral("e.tpl"), libraryFile(3001, {})), true);
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(lib->Items().isEmpty());
    // Opened with true, the library's own flag is 1.
    EXPECT_EQ(lib->OwnFlag(), 1);
    // An empty path opens a new, separate library rather than returning the one already open.
    TKivLibrary *empty = libraries.OpenLibrary(QString(), false);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, lib);
    EXPECT_EQ(libraries.Count(), 2);
}

TEST_F(LibraryFiles, SameFileTwiceMissingAndBrokenFiles)
{
    TKivLibraries libraries;
    const QString path = write(QStringLiteral("a.tpl"), libraryFile(3001, {controlItem("K", 1)}));
    TKivLibrary *lib = libraries.OpenLibrary(path, false);
    // Opening the same path again returns the open library without adding one.
    EXPECT_EQ(libraries.OpenLibrary(path, false), lib);
    EXPECT_EQ(libraries.Count(), 1);

    // Other spellings of the same file: letter case and "\" (found by the project's loader),
    // a detour through "..", a link.
    TKivFileLoader loader(dir.path());
    // The global loader resolves letter case and the backslash spelling; it is reset after the
    // loop so later tests do not use it.
    kiv::FileLoader = &loader;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x")));
    // QFile::link makes a link to the file, which must also resolve to the open library.
    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral("link.tpl"))));
    for (const QString &spelling : {QStringLiteral("A.TPL"), QStringLiteral(".\\a.tpl"),
                                    dir.filePath(QStringLiteral("x/../a.tpl")), dir.filePath(QStringLiteral("link.tpl"))})
        EXPECT_EQ(libraries.OpenLibrary(spelling, false), lib) << qPrintable(spelling);
    kiv::FileLoader = nullptr;
    EXPECT_EQ(libraries.Count(), 1);

    // A missing file returns nullptr without a message box.
    EXPECT_EQ(libraries.OpenLibrary(dir.filePath(QStringLiteral("fehlt.tpl")), false), nullptr);
    EXPECT_TRUE(recorder.Boxes().isEmpty());

    // A file cut anywhere is unreadable: its error is shown, no library opens, nothing crashes.
    const QByteArray whole = libraryFile(3001, {controlItem("K", 1), pageItem("TKivLibPage", "S", 2, "tlcPage")});
    // Cuts at two fixed offsets, the middle and one byte short of the end: each must show exactly
    // one error box and open nothing, leaving the count at 1.
    for (qsizetype cut : {qsizetype(2), qsizetype(20), whole.size() / 2, whole.size() - 1}) {
        recorder.Clear();
        const QString broken = write(QStringLiteral("cut%1.tpl").arg(cut), whole.left(cut));
        EXPECT_EQ(libraries.OpenLibrary(broken, false), nullptr) << cut;
        ASSERT_EQ(recorder.Boxes().size(), 1) << cut;
        EXPECT_EQ(recorder.Boxes().first().Type, mtError);
    }
    EXPECT_EQ(libraries.Count(), 1);
}

TEST_F(LibraryFiles, ReadsTheStoredPiecesAndWritesTheSameBytes)
{
    LibItemDef withBefore = controlItem("Knopf", 10, "Eingaben");
    withBefore.Before = {pageStream("TTestPage", "Vorher", "x")};
    for (int version : {3000, 3001}) {
        SCOPED_TRACE(version);
        const QByteArray bytes = libraryFile(version, {withBefore, pageItem("TKivLibPage", "Seite", 11, "tlcPage")});
        // The raw reader splits a file into its free text, format version, library stream and
        // items, each with its folder and all its component streams.
        const TKivLibraryFile file = ReadLibraryFile(bytes);
        EXPECT_EQ(file.FreeText, QStringLiteral("KivMaker Bibliothek"));
        EXPECT_EQ(file.FormatVersion, version);
        EXPECT_TRUE(file.Library.startsWith("TPF0\x0bTKivLibrary"));
        ASSERT_EQ(file.Items.size(), 2);
        EXPECT_EQ(file.Items[0].Folder, version >= 3001 ? QStringLiteral("Eingaben") : QString());
        // The item with a Before stream has two components: the extra page first, then the item.
        ASSERT_EQ(file.Items[0].Components.size(), 2);
        EXPECT_EQ(file.Items[0].Components[0], pageStream("TTestPage", "Vorher", "x"));
        EXPECT_TRUE(file.Items[1].Components[0].startsWith("TPF0\x0bTKivLibPage"));
        // Writing the pieces gives back the exact bytes read, in both formats.
        EXPECT_EQ(WriteLibraryFile(file), bytes);
    }
    const QByteArray whole = libraryFile(3001, {controlItem("K", 1)});
    // The raw reader throws on cut data instead of showing a box as OpenLibrary does.
    for (qsizetype cut : {qsizetype(2), qsizetype(20), whole.size() / 2, whole.size() - 1})
        EXPECT_THROW(ReadLibraryFile(whole.left(cut)), Exception) << cut;
}

TEST_F(LibraryFiles, UnknownPropertyIsAWarningAndTheItemLoads)
{
    kivtest::Bytes b;
    // A file built by hand: empty free text, version 3000, the library component, then a list
    // holding one item.
    b.signature().valStr("").valInt(3000);
    b.signature().component("TKivLibrary", "Library").end().end();
    b.valList();
    b.signature().component("TKivLibControl", "K").prop("KivName").valStr("K");
    // "Farbe" is not a property of the item; LibObjClassName follows it, so the check below shows
    // reading goes on after the unknown one.
    b.prop("Farbe").valInt(3);
    b.prop("LibObjClassName").valStr("TTestControl");
    b.end().end().end();
    b.end();
    TKivLibraries libraries;
    TKivLibrary *lib = libraries.OpenLibrary(write(QStringLiteral("w.tpl"), b), false);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib->Items().size(), 1);
    EXPECT_EQ(lib->Items()[0].Item->LibObjClassName(), QStringLiteral("TTestControl"));
    ASSERT_EQ(recorder.Boxes().size(), 1);
    EXPECT_EQ(recorder.Boxes().first().Type, mtWarning);
}

TEST_F(LibraryFiles, FindLibraryItemByNameNumberClassAndCategory)
{
    LibItemDef renamed = controlItem("Neu", 77);
    LibItemDef window = pageItem("TKivLibWindow", "Fenster", 5, "tlcWindow");
    LibItemDef otherClass = controlItem("Knopf", 8);
    otherClass.ObjClassName = "TAnderes";
    TKivLibraries libraries;
    // The first library has the TAnderes item first, then the renamed item, then Knopf number 1
    // and a window.
    TKivLibrary *first = libraries.OpenLibrary(
        write(QStringLiteral("1.tpl"), libraryFile(3001, {otherClass, renamed, controlItem("Knopf", 1), window})),
        true);
    TKivLibrary *second = libraries.OpenLibrary(
        write(QStringLiteral("2.tpl"), libraryFile(3001, {controlItem("Knopf", 2), controlItem("Nur", 3)})), false);
    ASSERT_TRUE(first && second);

    auto find = [&](const char *cls, const char *name, TLibCategory cat = tlcAll) {
        TKivLibItem *item = libraries.FindLibraryItem(QString::fromLatin1(cls), QString::fromLatin1(name), cat);
        return item ? item->ID() : -1;
    };
    // The name Knopf matches number 1 in the first library before number 2 in the second; a number
    // only finds an item when no name matches.
    EXPECT_EQ(find("TTestControl", "Knopf#2"), 1);   // the name wins, the library opened first wins
    // The TTestControl Knopf comes later in the list, but the TAnderes item is the only one of
    // that class.
    EXPECT_EQ(find("TAnderes", "Knopf#1"), 8);       // the class must fit
    EXPECT_EQ(find("TTestControl", "Alt#77"), 77);   // renamed: found by number
    EXPECT_EQ(find("TTestControl", "Nur"), 3);       // found in the second library
    // A number part that is not a number finds nothing, and neither does a missing name without a
    // number.
    EXPECT_EQ(find("TTestControl", "Weg#x"), -1);
    EXPECT_EQ(find("TTestControl", "Weg"), -1);
    EXPECT_EQ(find("TTestPage", "Fenster#5"), 5);
    EXPECT_EQ(find("TTestPage", "Fenster#5", tlcWindow), 5);
    // The window is found with no category or its own, but not under tlcPage.
    EXPECT_EQ(find("TTestPage", "Fenster#5", tlcPage), -1);
}

TEST_F(LibraryFiles, CurrentLibraryFillsTheLibraryTree)
{
    TTreeNodes tree;
    TKivLibraries libraries(nullptr, &tree);
    // The constructor creates the six top nodes of the tree before any library is open.
    ASSERT_EQ(tree.TopCount(), 6);
    EXPECT_EQ(tree.TopItem(0)->Text(), QStringLiteral("Projektseiten"));
    EXPECT_EQ(tree.TopItem(5)->Text(), QStringLiteral("HTMLStyles"));

    TKivLibrary *a = libraries.OpenLibrary(
        write(QStringLiteral("a.tpl"),
              libraryFile(3001, {controlItem("Knopf", 1, "Eingaben"), controlItem("Feld", 2, "eingaben"),
                                 controlItem("Liste", 3), pageItem("TKivLibTupPage", "Tut", 4, "tlcTupPage")})),
        true);
    TKivLibrary *b = libraries.OpenLibrary(write(QStringLiteral("b.tpl"), libraryFile(3000, {controlItem("B", 9)})), false);
    ASSERT_TRUE(a && b);

    libraries.SetCurrentLibrary(a);
    EXPECT_EQ(libraries.CurrentLibrary(), a);
    // Control items go under top node 3.
    TTreeNode *controls = tree.TopItem(3);
    ASSERT_EQ(controls->Count(), 2); // one folder (names compared without case) and "Liste"
    TTreeNode *folder = controls->Item(0);
    EXPECT_EQ(folder->Text(), QStringLiteral("Eingaben"));
    // A folder node carries no item; item nodes carry their item, and the item knows its node.
    EXPECT_EQ(folder->Data(), nullptr);
    ASSERT_EQ(folder->Count(), 2);
    EXPECT_EQ(folder->Item(1)->Text(), QStringLiteral("Feld"));
    EXPECT_EQ(controls->Item(1)->Text(), QStringLiteral("Liste"));
    auto *tut = qobject_cast<TKivLibItem *>(tree.TopItem(1)->Item(0)->Data());
    ASSERT_NE(tut, nullptr);
    EXPECT_EQ(tut->Node(), tree.TopItem(1)->Item(0));
    folder->Expand(false);

    // Switching away takes the items back from the tree in tree order with the folders they
    // stand in; switching back shows them again with the expanded folder.
    libraries.SetCurrentLibrary(b);
    EXPECT_EQ(tree.TopItem(3)->Count(), 1);
    QStringList order;
    for (const TKivLibrary::TItemEntry &e : a->Items())
        order << e.Item->KivName() + u'/' + e.Folder;
    // Feld, stored with "eingaben", now has the folder node's spelling "Eingaben".
    EXPECT_EQ(order, (QStringList{QStringLiteral("Tut/"), QStringLiteral("Knopf/Eingaben"),
                                  QStringLiteral("Feld/Eingaben"), QStringLiteral("Liste/")}));
    libraries.SetCurrentLibrary(a);
    ASSERT_EQ(tree.TopItem(3)->Count(), 2);
    // Switching back shows a's items again, and the folder expanded earlier is expanded again.
    EXPECT_TRUE(tree.TopItem(3)->Item(0)->Expanded());

    // Clearing closes every library and empties the nodes, but the six top nodes stay.
    libraries.ClearLibraries();
    EXPECT_EQ(libraries.Count(), 0);
    EXPECT_EQ(libraries.CurrentLibrary(), nullptr);
    EXPECT_EQ(tree.TopItem(3)->Count(), 0);
    EXPECT_EQ(tree.TopCount(), 6);
}

TEST_F(LibraryFiles, CustomColorsAreSharedAndStylesBelongToTheCurrentLibrary)
{
    TKivLibraries libraries;
    TKivLibrary *a = libraries.OpenLibrary(QString(), true);
    TKivLibrary *b = libraries.OpenLibrary(QString(), false);
    TStringList colors;
    colors.Add(QStringLiteral("ColorA=FFFFFF"));
    a->SetCustomColors(&colors);
    // Colours set on one library are seen by the other.
    EXPECT_EQ(b->CustomColors()->Count(), 1);
    a->HTMLStyles()->Add(QStringLiteral("p { color: red }"));
    // With no current library there are no current styles; each library keeps its own style list.
    EXPECT_EQ(libraries.CurrentHtmlStyles(), nullptr);
    libraries.SetCurrentLibrary(a);
    EXPECT_EQ(libraries.CurrentHtmlStyles()->Count(), 1);
    libraries.SetCurrentLibrary(b);
    EXPECT_EQ(libraries.CurrentHtmlStyles()->Count(), 0);
    colors.Clear();
    // Setting an empty list leaves the shared colours empty again.
    a->SetCustomColors(&colors);
}

} // namespace
