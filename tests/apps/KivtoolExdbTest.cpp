// kivtool exdb: an exercise database as text, and a Jet file converted into SQLite.
#include "jet/ExerciseTables.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KivtoolRun.h"

TEST(KivtoolExdb, DumpAndConvert)
{
    QTemporaryDir dir;
    const QString mdb = dir.filePath(QStringLiteral("Kurs.mdb"));
    const QString sqlite = dir.filePath(QStringLiteral("Kurs.sqlite"));
    // Builds a Jet 4 database with one module and one item.
    ASSERT_TRUE(kivtest::jet::SaveJet4(mdb, kivtest::jet::ExerciseTables({.Modules = 1, .Items = 1})));

    const ToolRun dump = Kivtool({QStringLiteral("exdb"), QStringLiteral("dump"), mdb});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // The dump prints each table as a "== name (n rows)" line, a header row and tab-separated
    // rows. Binary columns appear only as their byte count.
    EXPECT_TRUE(dump.out.startsWith(QStringLiteral("== Category (2 rows)\nid\tname\n1\tWord\n2\tExcel\n")))
        << dump.out.toStdString();
    EXPECT_TRUE(dump.out.contains(QStringLiteral("== ExpertModuleItem (1 rows)\nid\tModule\tDefName\tValue\tPosLeft\tPosTop"
                                                 "\tPosWidth\tPosHeight\n1\t1\tFeld1\tInhalt 1.1 – Größe\t10\t20\t100\t25\n")));
    EXPECT_TRUE(dump.out.contains(QStringLiteral("1\tbild1.png\t<%1 bytes>\t1\n").arg(kivtest::jet::SamplePicture().size())));
    EXPECT_TRUE(dump.out.endsWith(QStringLiteral("== DBInfo (1 rows)\nDBType\tDBVersion\nKivExpert\t2\n")));

    const ToolRun convert = Kivtool({QStringLiteral("exdb"), QStringLiteral("convert"), mdb, sqlite});
    ASSERT_EQ(convert.exitCode, 0) << convert.err.toStdString();
    // Dumping the SQLite copy must give identical text, so convert keeps every table, row and
    // value the dump shows.
    const ToolRun again = Kivtool({QStringLiteral("exdb"), QStringLiteral("dump"), sqlite});
    EXPECT_EQ(again.out, dump.out);

    // The tool's own executable serves as a file that is no database.
    const ToolRun notDb = Kivtool({QStringLiteral("exdb"), QStringLiteral("dump"), QStringLiteral(KIVTOOL_EXE)});
    EXPECT_EQ(notDb.exitCode, 1);
    EXPECT_TRUE(notDb.err.contains(QStringLiteral("ist keine Expertendatenbank")));
    // A target in a folder that does not exist makes convert fail with exit 1.
    const ToolRun noTarget = Kivtool({QStringLiteral("exdb"), QStringLiteral("convert"), mdb, dir.filePath(QStringLiteral("fehlt/x.sqlite"))});
    EXPECT_EQ(noTarget.exitCode, 1);
}
