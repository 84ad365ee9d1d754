// kivtool tree and kivtool lib on tree and library files written byte by byte.
#include "support/StreamBytes.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KivtoolRun.h"

namespace {

using kivtest::Bytes;
using kivtest::LibItemDef;

// A component block holding a library (a registered class with a title) of that name.
QByteArray libraryBlock(const QByteArray &name)
{
    // Builds a component block for a TKivLibrary whose Title equals its name.
    return Bytes().versionHeader().signature().component("TKivLibrary", name).prop("Title").valStr(name).end().end();
}

// Writes one node: caption length and raw bytes, then the block or a zero length when there is
// none, then its child count. Nodes follow one another depth first, so the counts alone define the
// nesting.
Bytes &node(Bytes &b, const QByteArray &caption, const QByteArray &block, qint32 children)
{
    b.i32(qint32(caption.size())).raw(caption);
    if (block.isEmpty())
        b.i32(0);
    else
        b.block(block);
    return b.i32(children);
}

struct KivtoolTreeLibTest : ::testing::Test {
    QTemporaryDir dir;
    QString Write(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(kivtest::writeAll(path, data));
        return path;
    }
};

} // namespace

TEST_F(KivtoolTreeLibTest, TreeListsNodesWithTheirClasses)
{
    Bytes b;
    // There are two top-level nodes. Projekt has two children, Kapitel 1 (holding Leer) and
    // Änderungen, which uses up its count, so Anhang is the second top node.
    b.i32(2);
    node(b, "Projekt", libraryBlock("Wurzel"), 2);
    node(b, "Kapitel 1", libraryBlock("K1"), 1);
    // A node without a block is listed with class "-".
    node(b, "Leer", QByteArray(), 0);
    // The Latin-1 caption comes out as UTF-8 Änderungen. The unknown class is shown as "-" and
    // named in a warning on stderr.
    node(b, "\xc4nderungen", Bytes().versionHeader().signature().component("TUnbekannt", "X").end().end(), 0);
    node(b, "Anhang", libraryBlock("A"), 0);
    const ToolRun run = Kivtool({QStringLiteral("tree"), Write(QStringLiteral("p.tup"), b)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Projekt : TKivLibrary\n"
                                      "  Kapitel 1 : TKivLibrary\n"
                                      "    Leer : -\n"
                                      "  Änderungen : -\n"
                                      "Anhang : TKivLibrary\n"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("TUnbekannt"))) << run.err.toStdString();

    // A count of zero gives empty output and exit 0.
    const ToolRun empty = Kivtool({QStringLiteral("tree"), Write(QStringLiteral("e.tup"), Bytes().i32(0))});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, QString());

    // The header promises five nodes but the data ends early, so tree exits 1 with a message.
    const ToolRun broken = Kivtool({QStringLiteral("tree"), Write(QStringLiteral("b.tup"), Bytes().i32(5).i32(3))});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_FALSE(broken.err.isEmpty());
    EXPECT_EQ(Kivtool({QStringLiteral("tree"), dir.filePath(QStringLiteral("fehlt.tup"))}).exitCode, 1);
}

// The pictures that pages name lie in the tree's folder: run from elsewhere, the tool finds them
// there, and names only the one that is missing.
TEST_F(KivtoolTreeLibTest, TreeFindsPicturesInItsOwnFolder)
{
    // Builds a TKivImage component whose FileName names a picture file.
    auto picture = [](const QByteArray &name, const QByteArray &file) {
        return Bytes().versionHeader().signature().component("TKivImage", name).prop("FileName").valStr(file).end().end();
    };
    QImage(4, 4, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("bild.bmp")), "BMP");
    Bytes b;
    b.i32(2);
    node(b, "Da", picture("Da", "bild.bmp"), 0);
    node(b, "Weg", picture("Weg", "fehlt.bmp"), 0);
    const QString tree = Write(QStringLiteral("p.tup"), b);
    QTemporaryDir elsewhere;
    QProcess p;
    // Running from another folder shows that the relative FileName is resolved against the tree
    // file's folder.
    p.setWorkingDirectory(elsewhere.path());
    p.start(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("tree"), tree});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("Da : TKivImage\nWeg : TKivImage\n"));
    EXPECT_FALSE(err.contains(QStringLiteral("bild.bmp"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("fehlt.bmp"))) << err.toStdString();
}

TEST_F(KivtoolTreeLibTest, LibListsItemsWithClassesCategoriesAndFolders)
{
    // Each line printed by lib reads title#ID, class, category and folder. Knopf's folder comes
    // out as Knöpfe.
    LibItemDef control{"TKivLibControl", "Knopf", "Knopf", 12, "TTutorialButton", "tlcControl", "Kn\xf6pfe", "Color", {}, {}};
    // The item's control is linked to another item of the library (a chain).
    control.SourceStream = Bytes().signature().component("TKivLibrary", "LibPage").prop("KivObject.LibCompName").valStr("Basis#3").end().end();
    // The category is left empty, yet lib prints tlcControl for this item, and tlcWindow for the
    // window item below.
    LibItemDef base{"TKivLibControl", "Basis", "Basis", 3, "TTutorialButton", "", "", "Color,Caption", {}, {}};
    // An ID near the top of the 32-bit range is printed in full.
    LibItemDef page{"TKivLibTupPage", "Seitenvorlage1", "Titelseite", 2000000000, "TKivTupPage", "tlcTupPage", "", "", {}, {}};
    LibItemDef window{"TKivLibWindow", "F", "Hinweis", 0, "TKivWindow", "", "Fenster", "", {}, {}};
    const QList<LibItemDef> items{base, control, page, window};

    // A version 3001 file lists each item's folder. For version 3000 the folder column stays
    // empty.
    const ToolRun v3001 = Kivtool({QStringLiteral("lib"), Write(QStringLiteral("a.tpl"), kivtest::libraryFile(3001, items))});
    EXPECT_EQ(v3001.exitCode, 0) << v3001.err.toStdString();
    EXPECT_EQ(v3001.out, QStringLiteral("Basis#3\tTTutorialButton\ttlcControl\t\n"
                                        "Knopf#12\tTTutorialButton\ttlcControl\tKnöpfe\n"
                                        "Titelseite#2000000000\tTKivTupPage\ttlcTupPage\t\n"
                                        "Hinweis#0\tTKivWindow\ttlcWindow\tFenster\n"));
    EXPECT_FALSE(v3001.err.contains(QStringLiteral("Fehler"))) << v3001.err.toStdString();

    const ToolRun v3000 = Kivtool({QStringLiteral("lib"), Write(QStringLiteral("b.tpl"), kivtest::libraryFile(3000, items))});
    EXPECT_EQ(v3000.exitCode, 0) << v3000.err.toStdString();
    EXPECT_EQ(v3000.out, QStringLiteral("Basis#3\tTTutorialButton\ttlcControl\t\n"
                                        "Knopf#12\tTTutorialButton\ttlcControl\t\n"
                                        "Titelseite#2000000000\tTKivTupPage\ttlcTupPage\t\n"
                                        "Hinweis#0\tTKivWindow\ttlcWindow\t\n"));

    const ToolRun empty = Kivtool({QStringLiteral("lib"), Write(QStringLiteral("e.tpl"), kivtest::libraryFile(3001, {}))});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, QString());

    // A warning is printed and the item still listed.
    Bytes w;
    // A library written by hand: one control carries the unknown property Unsinn.
    w.signature().valStr("").valInt(3000).signature().component("TKivLibrary", "L").end().end().valList();
    w.signature().component("TKivLibControl", "K").prop("KivName").valStr("K").prop("ID").valInt(1);
    w.prop("Unsinn").valInt(1).end().end().end().end();
    const ToolRun warned = Kivtool({QStringLiteral("lib"), Write(QStringLiteral("w.tpl"), w)});
    EXPECT_EQ(warned.exitCode, 0);
    // The item is still listed, with an empty class column, and the warning names the property.
    EXPECT_EQ(warned.out, QStringLiteral("K#1\t\ttlcControl\t\n"));
    EXPECT_TRUE(warned.err.contains(QStringLiteral("Unsinn"))) << warned.err.toStdString();

    const QByteArray whole = kivtest::libraryFile(3001, items);
    // One byte short makes lib exit 1 with nothing on stdout, so no partial list is printed.
    const ToolRun cut = Kivtool({QStringLiteral("lib"), Write(QStringLiteral("c.tpl"), whole.left(whole.size() - 1))});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_EQ(cut.out, QString());
    EXPECT_EQ(Kivtool({QStringLiteral("lib"), dir.filePath(QStringLiteral("fehlt.tpl"))}).exitCode, 1);
}
