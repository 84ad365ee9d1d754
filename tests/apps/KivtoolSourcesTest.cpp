// kivtool build, extract and check as an author runs them: exit statuses, messages on the
// right stream, and the demo through all three.
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KivtoolRun.h"

TEST(KivtoolSources, BuildExtractAndCheckFromTheCommandLine)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/p"));
    kivtest::writeAll(src + QStringLiteral("/P.tpj"), "[Libraries]\r\n");
    // The indented second line lacks the quoted caption and file of the first line. build reports
    // it as P.tree:2 and creates no output folder.
    kivtest::writeAll(src + QStringLiteral("/P.tree"), "'Projekt' p/Projekt.txt\n  Seite\n");
    kivtest::writeAll(src + QStringLiteral("/p/Projekt.txt"), "object Project: TKivPage\nend\n");

    ToolRun run = Kivtool({QStringLiteral("build"), src, dir.filePath(QStringLiteral("out"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("P.tree:2: "))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out"))));

    kivtest::writeAll(src + QStringLiteral("/P.tree"), "'Projekt' p/Projekt.txt\n");
    // With --pack the built pages file is TUCL-compressed.
    run = Kivtool({QStringLiteral("build"), src, dir.filePath(QStringLiteral("out")), QStringLiteral("--pack")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(kivtest::readAll(dir.filePath(QStringLiteral("out/P.tup"))).startsWith("TUCL"));

    // The root is no project and there is no start page: reported, exit status 1.
    run = Kivtool({QStringLiteral("check"), dir.filePath(QStringLiteral("out/P.tpj"))});
    EXPECT_EQ(run.exitCode, 1);
    // check writes its findings to stdout, not stderr, and exits 1.
    EXPECT_TRUE(run.out.contains(QStringLiteral("P.tup: Projekt: Der erste Knoten"))) << run.out.toStdString();

    run = Kivtool({QStringLiteral("extract"), dir.filePath(QStringLiteral("out/P.tpj")), dir.filePath(QStringLiteral("back"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // extract writes the page sources under P.pages/ and the rebuilt tree points there.
    EXPECT_EQ(kivtest::readAll(dir.filePath(QStringLiteral("back/P.tree"))), QByteArray("'Projekt' P.pages/Projekt.txt\n"));

    // A missing argument is a usage error with exit 2. A missing project file is exit 1.
    EXPECT_EQ(Kivtool({QStringLiteral("build"), src}).exitCode, 2);
    EXPECT_EQ(Kivtool({QStringLiteral("extract"), src}).exitCode, 2);
    EXPECT_EQ(Kivtool({QStringLiteral("check")}).exitCode, 2);
    EXPECT_EQ(Kivtool({QStringLiteral("check"), dir.filePath(QStringLiteral("fehlt.tpj"))}).exitCode, 1);
}
