// Extract followed by build on a project made outside the code under test: its component
// streams come from Free Pascal's converter, its tree and library framing is written byte by
// byte here. The rebuilt trees and libraries must load into the same components with the same
// values, and every other file must come back unchanged.
#include "RoundTripSupport.h"
#include "StreamClasses.h"

#include "authoring/ProjectBuild.h"
#include "authoring/ProjectExtract.h"
#include "projectfiles/UclBlocks.h"
#include "support/StreamBytes.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;
using kivtest::Bytes;

namespace {

#ifdef KIV_FPC_OBJECTCONV
const char *const fpcConverter = KIV_FPC_OBJECTCONV;
#else
const char *const fpcConverter = "";
#endif

// True only when the configured converter path names an executable file. An empty path never does,
// so without the build setting the generated-project test skips itself, since every component
// stream it writes comes from that tool.
bool haveFpc()
{
    return QFileInfo(QString::fromLocal8Bit(fpcConverter)).isExecutable();
}

// Free Pascal's ObjectTextToBinary of the text.
QByteArray fpcStream(const QByteArray &text)
{
    // Writes the text to in.txt in a scratch folder, runs the tool with t2b from in.txt to
    // out.bin, and reads the result. The folder and both files are removed when dir goes out of
    // scope, which is after the bytes have been read.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt")), out = dir.filePath(QStringLiteral("out.bin"));
    kivtest::writeAll(in, text);
    QProcess p;
    p.start(QString::fromLocal8Bit(fpcConverter), {QStringLiteral("t2b"), in, out});
    p.waitForFinished(30000);
    const QByteArray stream = kivtest::readAll(out);
    // A nonzero exit code or an empty output is recorded as a non-fatal failure. The stream is
    // still returned, so the test goes on and also reports the differences that follow from it.
    if (p.exitCode() != 0 || stream.isEmpty())
        ADD_FAILURE() << "fpc t2b failed for:\n" << text.toStdString();
    return stream;
}

// Compresses plain through PackBlocks between two in-memory buffers. The copy into data is needed
// because QBuffer takes a non-const array. A failed pack only marks the test failed and returns
// whatever was written so far.
QByteArray packed(const QByteArray &plain)
{
    QByteArray data = plain;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer to(&out);
    to.open(QIODevice::WriteOnly);
    EXPECT_TRUE(PackBlocks(in, to));
    return out;
}

// A page with one property of every kind and two controls, one referring to the other.
QByteArray pageText(const QByteArray &name, const QByteArray &caption)
{
    // name becomes the name of the top object. caption is inserted verbatim as Pascal text, so
    // callers pass it already quoted, for example 'Unter', or with # character codes. The top Link
    // names Zweiter, a child only declared further down, and Zweiter links back to Erster, so
    // references must be resolved after reading in both directions.
    return "object " + name + ": TTestThing\n"
           "  Left = 12\n  Color = clRed\n  Visible = False\n  Align = taClient\n"
           "  Font.Name = 'Courier New'\n  Font.Style = [tfsBold, tfsItalic]\n  Font.Size = 14\n"
           "  Lines.Strings = (\n    'eins'\n    'zwei')\n"
           "  Items = <\n    item\n      Caption = 'a'\n      Value = 1\n    end\n    item\n      Caption = 'b'\n    end>\n"
           "  Caption = " + caption + "\n"
           "  Ratio = 1.25\n  Scale = 0.5s\n  Big = 12345678901\n  Value = 'Variante'\n"
           "  Letter = 'x'\n  When = 45000.5d\n  Price = 123400c\n"
           "  Blob = {\n    0001FF7F80}\n"
           "  Link = Zweiter\n"
           "  object Erster: TTestThing\n    Caption = 'OK'\n  end\n"
           "  object Zweiter: TTestThing\n    Link = Erster\n    Caption = #937'mega'\n  end\n"
           "end\n";
}

// A page with an exercise frame: one exercise page with its own exercise type and bindings, one
// naming its type only, the second one shown.
const QByteArray exercisePageText = "object Aufgabe: TKivPage\n"
                                    "  object Rahmen: TKivExpertFrame\n    DefID = 3\n    ActivePage = Seite2\n"
                                    "    object Seite1: TKivExpertPage\n      Visible = False\n"
                                    "      ObjList.Definer = <\n        item\n          Name = 'Auswahl'\n"
                                    "          ItemList = <\n            item\n              Name = 'Frage'\n"
                                    "              Typ = tetEditText\n              Opts = [teoDB, teoAnalyse]\n"
                                    "            end>\n        end>\n"
                                    "      ObjList.Name = '2047'\n      ObjList.Title = 'Auswahl'\n"
                                    "      ObjList = <\n        item\n          ObjIdName = 'Frage'\n"
                                    "          Obj = Eingabe\n          Typ = tetEditText\n        end>\n"
                                    "      object Eingabe: TKivEditText\n      end\n    end\n"
                                    "    object Seite2: TKivExpertPage\n      ObjList.Name = 'Zuordnung'\n"
                                    "      ObjList = <\n        item\n          ObjIdName = 'Wort'\n        end>\n"
                                    "    end\n  end\nend\n";

QByteArray block(const QByteArray &content)
{
    // Empty content gives a lone zero count, which node uses for a node without component. Any
    // other content is framed by Bytes::block.
    return content.isEmpty() ? Bytes().i32(0).data() : Bytes().block(content).data();
}

// One node: caption, component block content (empty = none), child count.
Bytes &node(Bytes &b, const QByteArray &caption, const QByteArray &content, int children)
{
    // Writes the caption length as a 32-bit count, then the caption bytes as given with no
    // terminator, then the component block, then the number of children that follow this node.
    return b.i32(qint32(caption.size())).raw(caption).raw(block(content)).i32(children);
}

QByteArray headed(const QByteArray &stream, int version = 304)
{
    // Puts a version header before the stream. The version is 304 unless a caller passes another;
    // the 302 pages use this to check that extract writes the version into the index.
    return Bytes().versionHeader(version).raw(stream);
}

QByteArray itemSource(const QByteArray &content)
{
    // Builds the payload of the Source property. An item without component gets a single zero.
    // Otherwise the framed block is preceded by its own byte size.
    if (content.isEmpty())
        return Bytes().i32(0);
    const QByteArray b = block(content);
    return Bytes().i32(qint32(b.size())).raw(b);
}

// An item named like its KivName without blanks.
QByteArray item(const QByteArray &cls, const QByteArray &kivName, int id, const QByteArray &objClass,
                const QByteArray &category, const QByteArray &sourceContent)
{
    // The component's name is kivName without blanks, so 'Mit Vorlauf' gives MitVorlauf. The two
    // end markers at the close finish the stream.
    Bytes b;
    b.signature().component(cls, QByteArray(kivName).replace(' ', "")).prop("ID").valInt(id).prop("LibObjClassName").valStr(objClass);
    // Category is left out entirely when empty, as for the page items.
    if (!category.isEmpty())
        b.prop("Category").valIdent(category);
    // The description is padded with 300 x's and written as a long string value.
    b.prop("KivName").valStr(kivName).prop("Description").valLStr("Eine Vorlage, " + QByteArray(300, 'x'));
    b.prop("Source").valBinary(itemSource(sourceContent));
    return b.end().end();
}

// One entry of a library's item list. Folder is only written for version 3001 and later.
// Components holds the raw streams of the entry; with two of them, as in 'Mit Vorlauf', the item
// is preceded by another stream.
struct LibraryItem
{
    QByteArray Folder;
    QList<QByteArray> Components;
};

// Writes signature, program name and version, then the library component made by the converter. A
// list follows with one group per entry, holding its folder (from 3001 on) and its streams, and
// each group and the list are closed by an end marker. title is Pascal text, so Extra passes a #
// character code.
QByteArray library(int version, const QByteArray &title, const QList<LibraryItem> &items)
{
    Bytes b;
    b.signature().valStr("KivMaker").valInt(version);
    b.raw(fpcStream("object Library: TKivLibrary\n  Title = " + title
                    + "\n  Description = 'Vorlagen'\n  HTMLStyles.Strings = (\n    'p { color: red }')\nend\n"));
    b.valList();
    for (const LibraryItem &i : items) {
        if (version >= 3001)
            b.valStr(i.Folder);
        for (const QByteArray &c : i.Components)
            b.raw(c);
        b.end();
    }
    return b.end();
}

class ProjectRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStreamTestClasses();
        // Items of controls live on a holder page; old streams name classes that are redirected.
        for (const char *name : {"TKivPage", "TKivText"}) {
            // Registers TKivPage and TKivText as aliases of TTestThing only when no class of that
            // name exists yet, so a repeated SetUp or a real registration is left as it is.
            // TKivText is what the headerless TKivLabel page must load as.
            if (!GetClass(QString::fromLatin1(name)))
                RegisterClassAlias(&TTestThing::staticMetaObject, QString::fromLatin1(name));
        }
    }

    QString path(const QString &rel) const { return dir.filePath(rel); }
    void write(const QString &rel, const QByteArray &data)
    {
        // Creates missing parent folders first. Because of ASSERT_TRUE, a failed write ends this
        // helper only, not the calling test.
        QDir().mkpath(QFileInfo(path(rel)).path());
        ASSERT_TRUE(kivtest::writeAll(path(rel), data));
    }

    // The project: every kind of node (root, pages, window, node without component, nodes of
    // older stream versions, a component that is no readable stream), a module file in a
    // sub-folder, both library formats with every kind of item, compressed files and assets.
    void writeGeneratedProject()
    {
        // Lib2 lies outside the project folder; it yields the warning naming Gemeinsam.
        write(QStringLiteral("orig/Demo.tpj"), "[Libraries]\r\nLib1=Extra.tpl\r\nLib2=..\\Gemeinsam\\Std.tpl\r\n");
        write(QStringLiteral("orig/Demo.tpp"), "[Startoptions]\r\nFile=Demo.tpj\r\nWinMode=1\r\n");

        Bytes tree;
        // Two top-level nodes. Each node is followed by its children in pre-order, so Projekt's
        // five children are the Grüße page (with Leer and Unterseite), Fenster, Alt, Kaputt and
        // Aufgabe. The second top-level node is the second Grüße page.
        tree.i32(2);
        node(tree, "Projekt", headed(fpcStream("object Project: TTestThing\n  Caption = 'Demo'\nend\n")), 5);
        // A Latin-1 caption with & and quotes. The index writes it with doubled single quotes, and
        // the page file is spelled out as Gruesse-Quotes.
        node(tree, "Gr\xfc\xdf" "e & 'Quotes'", headed(fpcStream(pageText("Seite1", "'Gr'#252#223'e'"))), 2);
        // No component: the index shows '-' in place of a file.
        node(tree, "Leer", QByteArray(), 0);
        node(tree, "Unterseite", headed(fpcStream(pageText("Seite2", "'Unter'"))), 0);
        node(tree, "Fenster", headed(fpcStream("object Hinweis: TTestThing\n  Caption = 'Fenster'\nend\n")), 0);
        // Version 300 without header: a TKivLabel is read as TKivText.
        node(tree, "Alt", fpcStream("object Alt: TKivLabel\n  Caption = 'alt'\nend\n"), 0);
        // A header followed by bytes that do not load as a component. Extract keeps them as
        // Kaputt.bin and warns once.
        node(tree, "Kaputt", Bytes().versionHeader().raw("TPF0\x0aTTestThing\x05Bruch\x02"), 0);
        node(tree, "Aufgabe", headed(fpcStream(exercisePageText)), 0);
        // Same caption as the first Grüße page and version 302. The page file gets the -2 suffix,
        // and the index keeps 302.
        node(tree, "Gr\xfc\xdf" "e & 'Quotes'", headed(fpcStream(pageText("Seite3", "'gleiche Beschriftung'")), 302), 0);
        // The main tree is stored compressed while the module tree stays plain, so extract has to
        // read both kinds.
        write(QStringLiteral("orig/Demo.tup"), packed(tree));

        Bytes module;
        module.i32(1);
        node(module, "Modulseite", headed(fpcStream(pageText("M1", "'Modul'"))), 0);
        write(QStringLiteral("orig/module/Kapitel.tup"), module);

        // The control of a control item lives on this holder page. Both libraries use the same
        // holder.
        const QByteArray holder = fpcStream("object LibPage: TKivPage\n  object Knopf: TTestThing\n    Caption = 'Knopf'\n  end\nend\n");
        const QByteArray before = fpcStream("object Vorher: TTestThing\n  Left = 1\nend\n");
        write(QStringLiteral("orig/Demo.tpl"),
              library(3001, "'Eigene'",
                      {{"Eingaben", {item("TKivLibControl", "Knopf", 1001, "TTestThing", "tlcControl", headed(holder))}},
                       {"", {item("TKivLibPage", "Seitenvorlage", 1002, "TTestThing", "", headed(fpcStream(pageText("LibPage", "'Vorlage'"))))}},
                       {"Seiten", {item("TKivLibTupPage", "Tutorialseite", 1003, "TTestThing", "tlcTupPage", headed(fpcStream(pageText("LibTupPage", "'T'")), 302))}},
                       {"", {item("TKivLibWindow", "Fenstervorlage", 1004, "", "tlcWindow", QByteArray())}},
                       {"Seiten", {before, item("TKivLibPage", "Mit Vorlauf", 1005, "TTestThing", "", headed(fpcStream("object P: TTestThing\nend\n")))}}}));
        // Format 3000, so its entry carries no folder name.
        write(QStringLiteral("orig/Extra.tpl"),
              library(3000, "#8364' Extra'", {{"", {item("TKivLibControl", "Feld", 7, "TTestThing", "tlcControl", headed(holder))}}}));

        // The explicit length 16 keeps the embedded zero bytes; the char pointer constructor would
        // stop at the first one.
        write(QStringLiteral("orig/bilder/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16));
        // A compressed file that is no tree. Extract lists it in pack.list, the plain build writes
        // it uncompressed with the same content, and the packed build compresses it again.
        write(QStringLiteral("orig/sounds/klick.wav"), packed(QByteArray(5000, 'w')));
        // Named like a tree but not one. Extract warns and copies it to assets byte for byte.
        write(QStringLiteral("orig/kaputt.tup"), "not a tree");
    }

    // Holds orig and every folder the test creates. It is removed together with the fixture.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ProjectRoundTrip, ExtractAndBuildGiveTheSameComponentsAndFiles)
{
    if (!haveFpc())
        GTEST_SKIP() << "fpc not installed";
    writeGeneratedProject();

    TSourceMessages messages;
    ASSERT_TRUE(ExtractProject(path(QStringLiteral("orig/Demo.tpj")), path(QStringLiteral("src")), messages));
    QStringList warnings;
    for (const TSourceMessage &m : messages)
        warnings << MessageLine(m);
    // Reported: the library outside the project, the component that is no stream, the file
    // named like a tree that is none.
    EXPECT_EQ(warnings.size(), 3) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.join(u'\n').contains(QStringLiteral("Gemeinsam")));
    EXPECT_TRUE(warnings.join(u'\n').contains(QStringLiteral("Kaputt")));

    // The sources: readable text, named after captions and items.
    const QString tree = QString::fromUtf8(kivtest::readAll(path(QStringLiteral("src/Demo.tree"))));
    // Children are indented two more blanks than their parent, so Leer sits below the first Grüße
    // page.
    EXPECT_TRUE(tree.contains(QStringLiteral("  'Grüße & ''Quotes''' Demo.pages/Gruesse-Quotes.txt\n"
                                             "    'Leer' -\n")))
        << tree.toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("'Alt' Demo.pages/Alt.txt 300\n")));
    EXPECT_TRUE(tree.contains(QStringLiteral("'Kaputt' Demo.pages/Kaputt.bin\n")));
    EXPECT_TRUE(tree.contains(QStringLiteral("Demo.pages/Gruesse-Quotes-2.txt 302\n")));
    const QString page = QString::fromUtf8(kivtest::readAll(path(QStringLiteral("src/Demo.pages/Gruesse-Quotes.txt"))));
    EXPECT_TRUE(page.contains(QStringLiteral("  Caption = 'Grüße'\n"))) << page.toStdString();
    const QString exercise = QString::fromUtf8(kivtest::readAll(path(QStringLiteral("src/Demo.pages/Aufgabe.txt"))));
    for (const char *line : {"    ActivePage = Seite2\n", "      ObjList.Definer = <\n", "      ObjList.Name = '2047'\n",
                             "          Obj = Eingabe\n", "      ObjList.Name = 'Zuordnung'\n"})
        EXPECT_TRUE(exercise.contains(QString::fromLatin1(line))) << line << exercise.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("src/module/Kapitel.tree"))));
    const QString lib = QString::fromUtf8(kivtest::readAll(path(QStringLiteral("src/Demo.library"))));
    // Format 3001 keeps item folders. Knopf is the first item, so its line follows the library
    // component directly.
    EXPECT_TRUE(lib.startsWith(QStringLiteral("format 3001\nlibrary Demo.items/Library.txt\nitem 'Eingaben' Demo.items/Knopf.txt\n")))
        << lib.toStdString();
    EXPECT_TRUE(lib.contains(QStringLiteral("item 'Seiten' Demo.items/Tutorialseite.txt 302\n")));
    const QString knopf = QString::fromUtf8(kivtest::readAll(path(QStringLiteral("src/Demo.items/Knopf.txt"))));
    EXPECT_TRUE(knopf.contains(QStringLiteral("  object LibPage: TKivPage\n    object Knopf: TTestThing\n"))) << knopf.toStdString();
    // Only the compressed non-tree file is listed; the compressed Demo.tup does not appear.
    EXPECT_EQ(kivtest::readAll(path(QStringLiteral("src/pack.list"))), QByteArray("sounds/klick.wav\n"));
    EXPECT_EQ(kivtest::readAll(path(QStringLiteral("src/assets/kaputt.tup"))), QByteArray("not a tree"));

    // Built again: the same components, values and warnings; every other file as it was.
    messages.clear();
    // With false nothing is compressed, which the IsTucl checks below rely on.
    ASSERT_TRUE(BuildProject(path(QStringLiteral("src")), path(QStringLiteral("out")), false, messages));
    EXPECT_TRUE(messages.isEmpty()) << MessageLine(messages.value(0)).toStdString();
    QStringList failures;
    int compared = 0;
    // compared counts the trees and libraries found below orig: Demo.tup, Kapitel.tup, Demo.tpl,
    // Extra.tpl and kaputt.tup. Std.tpl lies outside orig.
    kivtest::CompareProjects(path(QStringLiteral("orig")), path(QStringLiteral("out")), failures, &compared);
    EXPECT_EQ(compared, 5); // kaputt.tup included: it fails to load the same way
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    for (const char *name : {"Demo.tpj", "Demo.tpp", "bilder/logo.png", "sounds/klick.wav", "kaputt.tup"}) {
        SCOPED_TRACE(name);
        const QString rel = QString::fromLatin1(name);
        // PlainFile unpacks either side, so klick.wav matches its compressed original by content,
        // while IsTucl shows that the output is stored plain.
        EXPECT_EQ(kivtest::PlainFile(path(QStringLiteral("out/") + rel)), kivtest::PlainFile(path(QStringLiteral("orig/") + rel)));
        EXPECT_FALSE(IsTucl(kivtest::readAll(path(QStringLiteral("out/") + rel))));
    }
    // The original loads as intended: the redirected old class and the version 302 page exist.
    const QStringList loaded = kivtest::LoadedTree(kivtest::PlainFile(path(QStringLiteral("orig/Demo.tup"))));
    // Loaded lines are indented object text. Exactly one node holds Alt loaded under its
    // redirected class name.
    EXPECT_TRUE(loaded.filter(QStringLiteral("  Alt = object Alt: TKivText")).size() == 1) << loaded.join(u'\n').toStdString();
    // The exercise page's binding found its control, and the second page is the shown one.
    EXPECT_EQ(loaded.filter(QStringLiteral("          Obj = Eingabe")).size(), 1) << loaded.join(u'\n').toStdString();
    EXPECT_EQ(loaded.filter(QStringLiteral("    ActivePage = Seite2")).size(), 1) << loaded.join(u'\n').toStdString();

    // Packed: trees, libraries and the listed sound are compressed, and read the same.
    messages.clear();
    // With true, trees, libraries and the files in pack.list are written compressed.
    ASSERT_TRUE(BuildProject(path(QStringLiteral("src")), path(QStringLiteral("packed")), true, messages));
    for (const char *name : {"Demo.tup", "module/Kapitel.tup", "Demo.tpl", "Extra.tpl", "sounds/klick.wav"})
        EXPECT_TRUE(IsTucl(kivtest::readAll(path(QStringLiteral("packed/") + QString::fromLatin1(name))))) << name;
    EXPECT_FALSE(IsTucl(kivtest::readAll(path(QStringLiteral("packed/bilder/logo.png")))));
    failures.clear();
    kivtest::CompareProjects(path(QStringLiteral("orig")), path(QStringLiteral("packed")), failures);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // The same sources give the same bytes; extracting the rebuilt project gives the same sources.
    messages.clear();
    ASSERT_TRUE(BuildProject(path(QStringLiteral("src")), path(QStringLiteral("out2")), false, messages));
    // A second unpacked build from the same sources must give identical bytes.
    EXPECT_EQ(kivtest::readAll(path(QStringLiteral("out2/Demo.tpl"))), kivtest::readAll(path(QStringLiteral("out/Demo.tpl"))));
    // Extracting the rebuilt project must reproduce the indexes, an item, the unreadable page and
    // the library sources byte for byte.
    ASSERT_TRUE(ExtractProject(path(QStringLiteral("out/Demo.tpj")), path(QStringLiteral("src2")), messages));
    for (const char *name : {"Demo.tree", "Demo.library", "Demo.items/Knopf.txt", "Demo.pages/Kaputt.bin", "Extra.library"})
        EXPECT_EQ(kivtest::readAll(path(QStringLiteral("src2/") + QString::fromLatin1(name))),
                  kivtest::readAll(path(QStringLiteral("src/") + QString::fromLatin1(name))))
            << name;

    // The comparison sees a changed value, a lost stream version and a changed item source.
    struct Change
    {
        // file is the source to edit, from and to are the text replaced in it, and seenIn is the
        // rebuilt file that the single failure line must start with.
        const char *file, *from, *to, *seenIn;
    };
    const Change changes[] = {
        {"Demo.pages/Unterseite.txt", "Left = 12", "Left = 13", "Demo.tup"},
        {"Demo.tree", "Alt.txt 300", "Alt.txt", "Demo.tup"},
        {"Demo.items/Knopf.txt", "'Knopf'\n    end", "'Knopf!'\n    end", "Demo.tpl"},
    };
    // Each change is built into the same folder, changed, and the source is restored before
    // comparing, so the next change starts from the extracted sources. Each change must produce
    // exactly one difference.
    for (const Change &c : changes) {
        SCOPED_TRACE(c.file);
        const QString file = path(QStringLiteral("src/") + QString::fromLatin1(c.file));
        const QByteArray before = kivtest::readAll(file);
        ASSERT_TRUE(before.contains(c.from));
        ASSERT_TRUE(kivtest::writeAll(file, QByteArray(before).replace(c.from, c.to)));
        messages.clear();
        ASSERT_TRUE(BuildProject(path(QStringLiteral("src")), path(QStringLiteral("changed")), false, messages));
        ASSERT_TRUE(kivtest::writeAll(file, before));
        failures.clear();
        kivtest::CompareProjects(path(QStringLiteral("orig")), path(QStringLiteral("changed")), failures);
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].startsWith(QString::fromLatin1(c.seenIn)));
    }
}

TEST(DemoRoundTrip, ExtractAndBuildGiveTheSameComponents)
{
    // The demo project is read from the build folder, while the texts its sources are compared
    // with come from the source folder.
    const QString demo = QStringLiteral(KIV_BINARY_DIR "/examples/demo");
    ASSERT_TRUE(QFileInfo::exists(demo + QStringLiteral("/Demo.tpj")));
    QTemporaryDir dir;
    TSourceMessages messages;
    ASSERT_TRUE(ExtractProject(demo + QStringLiteral("/Demo.tpj"), dir.filePath(QStringLiteral("src")), messages));
    EXPECT_TRUE(messages.isEmpty()) << MessageLine(messages.value(0)).toStdString();
    ASSERT_TRUE(BuildProject(dir.filePath(QStringLiteral("src")), dir.filePath(QStringLiteral("out")), false, messages));
    QStringList failures;
    int compared = 0;
    kivtest::CompareProjects(demo, dir.filePath(QStringLiteral("out")), failures, &compared);
    EXPECT_EQ(compared, 3); // Demo.tup, Modul.tup, Demo.tpl
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // The extracted sources are the demo's own, apart from the comments of the indexes.
    for (const char *name : {"Demo.pages/Start.txt", "Demo.items/Kopfzeile.txt", "Modul.tree"})
        EXPECT_EQ(kivtest::readAll(dir.filePath(QStringLiteral("src/")) + QString::fromLatin1(name)),
                  kivtest::readAll(QStringLiteral(KIV_SOURCE_DIR "/examples/demo/") + QString::fromLatin1(name)))
            << name;
}
