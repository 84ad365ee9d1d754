// Lists, a table of contents and a gauge in a project written here, played in the batch run as
// a learner would use them: the lists report their selection, the gauge follows the selection
// of a list on the next idle tick, and a click in the table of contents goes to the page. kivtool
// check knows every class of the project.
#include "support/TestSupport.h"
#include "support/ProgramRun.h"
#include "support/ProjectFiles.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest;

namespace {

// "Inhalt" (400 x 300) lists its two child pages in a table of contents that goes there on a
// single click; beside it a list of towns whose selected index a gauge shows (of 2), a combo
// box and a scroll box holding a shape.
Node listsProject()
{
    Node root = projectRoot();
    Node contents = node(page("Page1", "Inhalt")
                             .set("Color", Ident{"clWhite"})
                             .add(comp("TKivTree", "Inhalt")
                                      .bounds(10, 10, 180, 100)
                                      .set("SimpleClick", true)
                                      .set("LevelStart", 0)
                                      .set("Levels", 2)
                                      .set("TreeType", Ident{"tttPages"})
                                      .set("Options", SetOf{}))
                             .add(comp("TKivListbox", "Staedte")
                                      .bounds(200, 10, 150, 60)
                                      .set("Items.Strings", StringsOf{{"Bern=CH", "Wien=AT"}})
                                      .set("DrawType", Ident{"dtName"})
                                      .set("SelectedIndex", 1))
                             .add(comp("TKivCombobox", "Land")
                                      .bounds(200, 80, 150, 21)
                                      .set("DrawType", Ident{"dtValue"})
                                      .set("SelectedIndex", 0)
                                      .set("SelectedString", QByteArray("Rom=IT"))
                                      .set("Items.Strings", StringsOf{{"Bern=CH", "Rom=IT"}}))
                             .add(comp("TKivScrollbox", "Rahmen")
                                      .bounds(200, 110, 150, 80)
                                      .add(shape("Inneres", 10, 10, 50, 30, "clRed")))
                             .add(comp("TKivGauge", "Fortschritt")
                                      .bounds(10, 250, 200, 20)
                                      .set("MinVar", QByteArray("0"))
                                      .set("MaxVar", QByteArray("2"))
                                      .set("PositionVar", QByteArray("{=Staedte.SelectedIndex}"))));
    contents.add(node(page("Page2", "Kapitel A")));
    contents.add(node(page("Page3", "Kapitel B")));
    root.add(contents);
    return root;
}

bool isBlue(const QImage &Image, int X, int Y)
{
    return (Image.pixel(X, Y) & 0xFFFFFF) == 0x0000FF;
}

} // namespace

TEST(PlayerLists, ALearnerPicksFromListsAndGoesToAPageThroughTheTableOfContents)
{
    QTemporaryDir dir;
    const QString project = writeProject(dir.path(), "Listen", listsProject());
    ASSERT_FALSE(project.isEmpty());
    QFile batch(dir.filePath("Batch.ini"));
    ASSERT_TRUE(batch.open(QIODevice::WriteOnly));
    batch.write("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
                "PAGE Inhalt\r\n"
                "DUMP vorher.txt\r\n"
                "SCREENSHOT vorher\r\n"
                "CLICK 230 20\r\n" // Bern, the first entry of the list
                "WAIT 600\r\n"     // an idle tick
                "DUMP nachher.txt\r\n"
                "SCREENSHOT nachher\r\n"
                "CLICK 60 34\r\n" // Kapitel B, the second entry of the table of contents
                "DUMP ziel.txt\r\n");
    batch.close();

    const ProgramRun play = runProgram(QStringLiteral(KIVPLAYER_EXE), {project, "/preview:0", "Batch.ini"}, dir.path());
    ASSERT_EQ(play.ExitCode, 0) << qPrintable(play.Out);

    const QString before = readText(dir.filePath("vorher.txt"));
    EXPECT_TRUE(before.contains("control Inhalt: TKivTree 10,10,180,100\n")) << qPrintable(before);
    EXPECT_TRUE(before.contains("value Staedte.EditText: Wien=AT\nvalue Staedte.List: Bern=CH,Wien=AT\n")) << qPrintable(before);
    // The stored entry wins over the stored index.
    EXPECT_TRUE(before.contains("value Land.EditText: Rom=IT\n")) << qPrintable(before);
    EXPECT_TRUE(before.contains("control Rahmen: TKivScrollbox 200,110,150,80\ncontrol Rahmen.Inneres: TShape 212,122,50,30"))
        << qPrintable(before);
    EXPECT_TRUE(before.contains("control Fortschritt: TKivGauge 10,250,200,20 \"50%\" source \"{=Percent}%\"\n")) << qPrintable(before);
    const QImage shotBefore(dir.filePath("vorher.bmp"), "BMP");
    ASSERT_EQ(shotBefore.size(), QSize(400, 300));
    EXPECT_TRUE(isBlue(shotBefore, 50, 260)); // 1 of 2: half the bar (the label stands in the middle)
    EXPECT_FALSE(isBlue(shotBefore, 150, 260));

    EXPECT_TRUE(readText(dir.filePath("nachher.txt")).contains("value Staedte.EditText: Bern=CH\n"));
    const QImage shotAfter(dir.filePath("nachher.bmp"), "BMP");
    ASSERT_EQ(shotAfter.size(), QSize(400, 300));
    EXPECT_FALSE(isBlue(shotAfter, 50, 260));

    EXPECT_TRUE(readText(dir.filePath("ziel.txt")).startsWith("page: Kapitel B (3/3)\n")) << qPrintable(readText(dir.filePath("ziel.txt")));

    const ProgramRun check = runProgram(QStringLiteral(KIVTOOL_EXE), {"check", project}, dir.path());
    EXPECT_EQ(check.ExitCode, 0) << qPrintable(check.Out);
}
