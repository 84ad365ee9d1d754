// Formatted texts in a project written here, played by the player in its batch run: bold runs,
// key caps and links show, a text with AutoSize takes its height, values are put in, and a click
// on a link goes to the page it names. kivtool check finds nothing wrong with the project.
#include "support/TestSupport.h"
#include "support/ProgramRun.h"
#include "support/ProjectFiles.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest;

namespace {

// "Start": an instruction with a link to "Ziel", bold key caps, and a heading whose height
// follows its text and which shows the page's caption; an HTML text with a value and a key cap,
// a button drawn as the key Ctrl+C and a key-only button for Ctrl+S, which is not on the screen.
Node textProject()
{
    Node root = projectRoot();
    root.add(node(page("Page1", "Start")
                      .set("Color", Ident{"clWhite"})
                      .add(comp("TKivText", "Anleitung")
                               .bounds(10, 10, 380, 80)
                               .set("FormatText.Text", QByteArray("&(GOTOPAGE:Ziel)Weiter& mit *[Strg]+[S]*\r\nZweite Zeile")))
                      .add(comp("TKivLabel", "Kopf")
                               .bounds(10, 150, 200, 100)
                               .set("AutoSize", true)
                               .set("FormatText.Text", QByteArray("Seite {=PAGECAPTION}")))
                      .add(comp("TKivText", "Html")
                               .bounds(10, 95, 380, 40)
                               .set("FormatText.isHtml", true)
                               .set("FormatText.Text", QByteArray("<b>Kopieren</b> mit {KEY SYMBOL=Strg+C} auf {=PAGECAPTION}")))
                      .add(comp("TKivButton", "Taste").bounds(250, 150, 60, 30).set("ButtonStyle", Ident{"bdsKeyButton"}).set("ShortCut", 16451))
                      .add(comp("TKivButton", "Kurz").bounds(320, 150, 60, 30).set("ButtonStyle", Ident{"bdsKeyOnly"}).set("ShortCut", 16467))));
    root.add(node(page("Page2", "Ziel")));
    return root;
}

} // namespace

TEST(PlayerText, FormattedTextsShowAndTheirLinksGoToPages)
{
    QTemporaryDir dir;
    const QString project = writeProject(dir.path(), "Texte", textProject());
    ASSERT_FALSE(project.isEmpty());
    QFile batch(dir.filePath("Batch.ini"));
    ASSERT_TRUE(batch.open(QIODevice::WriteOnly));
    batch.write("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
                "SCREENSHOT Start Leer text\r\n"
                "PAGE Start\r\n"
                "DUMP start.txt\r\n"
                "CLICK 15 15\r\n"
                "DUMP ziel.txt\r\n");
    batch.close();

    const ProgramRun play = runProgram(QStringLiteral(KIVPLAYER_EXE), {project, "/preview:0", "Batch.ini"}, dir.path());
    ASSERT_EQ(play.ExitCode, 0) << qPrintable(play.Out);
    EXPECT_FALSE(play.Out.contains(QStringLiteral("nicht gefunden"))) << qPrintable(play.Out);

    const QImage shot(dir.filePath("text.bmp"), "BMP");
    ASSERT_EQ(shot.size(), QSize(400, 300));
    EXPECT_GT(countPixels(shot, QRect(10, 10, 60, 22), 0x000080), 10); // the link, navy
    EXPECT_GT(countPixels(shot, QRect(60, 8, 200, 24), 0x615B56), 20); // key caps
    EXPECT_EQ(countPixels(shot, QRect(10, 200, 380, 90), 0xFFFFFF), 380 * 90);

    const QString start = readText(dir.filePath("start.txt"));
    EXPECT_TRUE(start.startsWith(QStringLiteral("page: Start"))) << qPrintable(start);
    // What the learner reads, the stored text after it.
    EXPECT_TRUE(start.contains(QStringLiteral("control Anleitung: TKivText 10,10,380,80 \"Weiter mit Strg+S\\nZweite Zeile\" "
                                              "source \"&(GOTOPAGE:Ziel)Weiter& mit *[Strg]+[S]*\\r\\nZweite Zeile\"\n")))
        << qPrintable(start);
    EXPECT_TRUE(start.contains(QRegularExpression(QStringLiteral("control Kopf: TKivLabel 10,150,200,[0-9]+ \"Seite Start\" "
                                                                 "source \"Seite \\{=PAGECAPTION\\}\"\n"))))
        << qPrintable(start);
    EXPECT_FALSE(start.contains(QStringLiteral("control Kopf: TKivLabel 10,150,200,100"))) << qPrintable(start);
    EXPECT_TRUE(start.contains(QStringLiteral("control Html: TKivText 10,95,380,40 \"Kopieren mit Strg+C auf Start\" source")))
        << qPrintable(start);
    EXPECT_TRUE(start.contains(QStringLiteral("control Taste: TKivButton 250,150,60,30 \"Strg+C\"\n")))
        << qPrintable(start);
    EXPECT_FALSE(start.contains(QStringLiteral("control Kurz:"))) << qPrintable(start);
    EXPECT_TRUE(start.contains(QStringLiteral("value Kopf.Text: Seite {=PAGECAPTION}"))) << qPrintable(start);
    EXPECT_TRUE(readText(dir.filePath("ziel.txt")).startsWith(QStringLiteral("page: Ziel")));

    const ProgramRun check = runProgram(QStringLiteral(KIVTOOL_EXE), {"check", project}, dir.path());
    EXPECT_EQ(check.ExitCode, 0) << qPrintable(check.Out);
}
