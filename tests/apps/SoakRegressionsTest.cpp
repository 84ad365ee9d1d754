// Sessions of the random learner that once found a fault (soak/regressions/), played again:
// the player neither crashes nor hangs, becomes idle after every command and opens no box from
// inside a paint.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest;

namespace {

// The "project:" line of a finding's report.
QString projectOf(const QString &report)
{
    for (const QString &line : report.split(u'\n'))
        if (line.startsWith(QLatin1String("project: ")))
            return line.mid(9).trimmed();
    return {};
}

} // namespace

TEST(SoakRegressions, EverySessionPlaysWithoutAFault)
{
    const QDir regressions(QStringLiteral(KIV_SOURCE_DIR "/soak/regressions"));
    const QStringList sessions = regressions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    qputenv("KIV_REPORT_PAINT_BOXES", "1");
    for (const QString &session : sessions) {
        SCOPED_TRACE(qPrintable(session));
        const QString source = regressions.filePath(session);
        const QString project = projectOf(readText(source + QStringLiteral("/report.txt")));
        ASSERT_FALSE(project.isEmpty());
        QTemporaryDir dir;
        const bool demo = project == QLatin1String("DEMO");
        ASSERT_TRUE(copyFolder(demo ? QStringLiteral(KIV_DEMO_BUILT) : source + QStringLiteral("/project"), dir.path()));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("/Soak.ini"), dir.filePath("Soak.ini")));
        const QString projectFile = dir.filePath(demo ? QStringLiteral("Demo.tpj") : QFileInfo(project).fileName());
        const ProgramRun play = runProgram(QStringLiteral(KIVPLAYER_EXE), {projectFile, "/preview:0", "Soak.ini"}, dir.path());
        // A session may end early on a command that makes no sense for the page shown; it must
        // never end in a crash or hang, a player that stays busy, or a box from a paint.
        EXPECT_GE(play.ExitCode, 0) << qPrintable(play.Out);
        EXPECT_LT(play.ExitCode, 128) << qPrintable(play.Out);
        EXPECT_FALSE(play.Out.contains(QStringLiteral("noch nicht auf den Lernenden"))) << qPrintable(play.Out);
        EXPECT_FALSE(play.Out.contains(QStringLiteral("Box beim Zeichnen"))) << qPrintable(play.Out);
    }
    qunsetenv("KIV_REPORT_PAINT_BOXES");
}
