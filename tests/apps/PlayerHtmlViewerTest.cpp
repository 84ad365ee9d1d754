// A browsing HTML viewer in the running player, used as a learner would: its document has a
// picture, a linked style sheet and links to another document and to a page, and is taller than
// the viewer. Pictures and style sheets show, both links can be clicked (each replaces the
// document whose click handler is still running), and the scroll bar brings the end of the
// document into view.
#include "support/ProgramRun.h"
#include "support/ProjectFiles.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest;

namespace {

// "Start" with the viewer at (10, 10), 380 × 260; "Ziel" for the page link.
Node viewerProject()
{
    Node root = projectRoot();
    root.add(node(page("Page1", "Start")
                      .set("Color", Ident{"clWhite"})
                      .add(comp("TKivHtmlViewer", "Hilfe").bounds(10, 10, 380, 260).set("URL", QByteArray("hilfe.htm")))));
    root.add(node(page("Page2", "Ziel")));
    return root;
}

// The documents: links on the first line, a red picture, a blue box from the style sheet, and
// a magenta end far below.
bool writeDocuments(const QString &folder)
{
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(0xFF0000);
    return red.save(folder + "/rot.png", "PNG")
        && writeAll(folder + "/hilfe.css", ".blau { background-color: #0000ff; height: 30px; width: 60px; }\n")
        && writeAll(folder + "/hilfe.htm",
                     "<html><head><title>Hilfe</title><link rel=\"stylesheet\" href=\"hilfe.css\"></head><body>"
                     "<p style=\"margin:0\"><a href=\"zwei.htm\">Zwei</a> <a href=\"GOTOPAGE:Ziel\">Seite</a></p>"
                     "<img src=\"rot.png\" width=\"40\" height=\"40\">"
                     "<div class=\"blau\"></div>"
                     "<div style=\"height:1500px\"></div>"
                     "<div style=\"background-color:#ff00ff; height:40px\"></div>"
                     "</body></html>")
        && writeAll(folder + "/zwei.htm", "<html><head><title>Zweite Seite</title></head><body>Zwei</body></html>");
}

} // namespace

TEST(PlayerHtmlViewer, PicturesStyleSheetsLinksAndScrollBarWork)
{
    QTemporaryDir dir;
    const QString project = writeProject(dir.path(), "Viewer", viewerProject());
    ASSERT_FALSE(project.isEmpty());
    ASSERT_TRUE(writeDocuments(dir.path()));
    QFile batch(dir.filePath("Batch.ini"));
    ASSERT_TRUE(batch.open(QIODevice::WriteOnly));
    // The viewer's right edge is at x 390; its scroll bar lies just inside it.
    batch.write("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n"
                "FAST\r\n"
                "PAGE Start\r\n"
                "SCREENSHOT oben.bmp\r\n"
                "DRAG 384 30 384 268\r\n"
                "SCREENSHOT unten.bmp\r\n"
                "PAGE Start\r\n"
                "CLICK 25 25\r\n"
                "DUMP zwei.txt\r\n"
                "SCREENSHOT zwei.bmp\r\n"
                "PAGE Start\r\n"
                "CLICK 62 25\r\n"
                "DUMP ziel.txt\r\n");
    batch.close();

    const ProgramRun play = runProgram(QStringLiteral(KIVPLAYER_EXE), {project, "/preview:0", "Batch.ini"}, dir.path());
    ASSERT_EQ(play.ExitCode, 0) << qPrintable(play.Out);
    EXPECT_FALSE(play.Out.contains(QStringLiteral("nicht gefunden"))) << qPrintable(play.Out);

    const QImage top(dir.filePath("oben.bmp"), "BMP");
    ASSERT_EQ(top.size(), QSize(400, 300));
    EXPECT_GT(countPixels(top, QRect(10, 30, 100, 60), 0xFF0000), 40 * 40 / 2); // the picture
    EXPECT_GT(countPixels(top, QRect(10, 60, 100, 80), 0x0000FF), 60 * 30 / 2); // the style sheet's box
    EXPECT_EQ(countPixels(top, QRect(10, 10, 360, 260), 0xFF00FF), 0);

    const QImage bottom(dir.filePath("unten.bmp"), "BMP");
    ASSERT_EQ(bottom.size(), QSize(400, 300));
    EXPECT_GT(countPixels(bottom, QRect(10, 10, 360, 260), 0xFF00FF), 300 * 30); // the end of the document
    EXPECT_EQ(countPixels(bottom, QRect(10, 10, 360, 260), 0xFF0000), 0);

    // The second document took the first one's place on the same page.
    EXPECT_TRUE(readText(dir.filePath("zwei.txt")).startsWith(QStringLiteral("page: Start")));
    const QImage second(dir.filePath("zwei.bmp"), "BMP");
    ASSERT_EQ(second.size(), QSize(400, 300));
    EXPECT_EQ(countPixels(second, QRect(10, 10, 380, 260), 0xFF0000), 0);
    EXPECT_EQ(countPixels(second, QRect(10, 10, 380, 260), 0x0000FF), 0);
    EXPECT_GT(countPixels(second, QRect(10, 10, 380, 260), 0x000000), 10); // "Zwei"
    EXPECT_TRUE(readText(dir.filePath("ziel.txt")).startsWith(QStringLiteral("page: Ziel")));
}
