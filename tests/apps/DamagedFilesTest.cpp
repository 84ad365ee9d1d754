// The built demo with its page tree or library damaged (cut short, bytes changed), plain and
// compressed, run through kivtool check and the player's batch run: every run ends by itself,
// without a crash, and a run that fails names the damaged file.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kivtest::readAll;
using kivtest::writeAll;

namespace {

struct ProgramRun {
    bool ended = false;  // on its own, within the time limit
    bool crashed = false;
    int exitCode = -1;
    QString output;      // standard output and error
};

ProgramRun runProgram(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", folder);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProgramRun run;
    run.ended = p.waitForFinished(30000);
    if (!run.ended) {
        p.kill();
        p.waitForFinished();
    }
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exitCode = p.exitCode();
    run.output = QString::fromUtf8(p.readAll());
    return run;
}

// Damaged copies of `original`: cut at spread offsets, and with single bytes inverted.
QList<QByteArray> damagedCopies(const QByteArray &original)
{
    QList<QByteArray> copies;
    const qsizetype size = original.size();
    for (int i = 1; i <= 6; ++i)
        copies << original.left(size * i / 7);
    for (int i = 0; i < 6; ++i) {
        QByteArray flipped = original;
        const qsizetype at = qsizetype((quint64(size) * quint64(2 * i + 1)) / 12);
        flipped[at] = char(~flipped.at(at));
        copies << flipped;
    }
    return copies;
}

class DamagedFilesTest : public ::testing::TestWithParam<const char *>
{
};

} // namespace

TEST_P(DamagedFilesTest, EveryRunEndsAndAFailureNamesTheFile)
{
    const QString damagedName = QString::fromLatin1(GetParam()); // "Demo.tup" or "Demo.tpl"
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir demo(QStringLiteral(KIV_DEMO_BUILT));
    for (const QString &name : demo.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(demo.filePath(name), dir.filePath(name))) << qPrintable(name);
    const QString target = dir.filePath(damagedName);
    const QByteArray plain = readAll(target);
    ASSERT_FALSE(plain.isEmpty());

    // The same file compressed, as projects are usually delivered.
    const QString packedName = dir.filePath(QStringLiteral("packed.bin"));
    const ProgramRun pack = runProgram(QStringLiteral(KIVTOOL_EXE), {"pack", target, packedName}, dir.path());
    ASSERT_EQ(pack.exitCode, 0) << qPrintable(pack.output);
    const QByteArray packed = readAll(packedName);

    writeAll(dir.filePath("Batch.ini"), "StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n");
    for (const QByteArray &original : {plain, packed}) {
        int variant = 0;
        for (const QByteArray &damaged : damagedCopies(original)) {
            ASSERT_TRUE(writeAll(target, damaged));
            const QString what = QStringLiteral("%1 %2 variant %3")
                                     .arg(damagedName, &original == &plain ? "plain" : "packed")
                                     .arg(variant++);
            const ProgramRun check = runProgram(QStringLiteral(KIVTOOL_EXE), {"check", "Demo.tpj"}, dir.path());
            EXPECT_TRUE(check.ended && !check.crashed) << qPrintable(what);
            if (check.exitCode != 0) {
                EXPECT_TRUE(check.output.contains(damagedName)) << qPrintable(what) << "\n" << qPrintable(check.output);
            }

            const ProgramRun play = runProgram(QStringLiteral(KIVPLAYER_EXE), {"Demo.tpj", "/preview:0", "Batch.ini"}, dir.path());
            EXPECT_TRUE(play.ended && !play.crashed) << qPrintable(what) << "\n" << qPrintable(play.output);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TreeAndLibrary, DamagedFilesTest, ::testing::Values("Demo.tup", "Demo.tpl"));
