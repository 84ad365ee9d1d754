// Damaged files (cut short, bytes changed): each kivtool reader on its kind of file, and the
// built demo with its page tree or library damaged, plain and compressed, through kivtool check
// and the player's batch run. Every run ends by itself, without a crash, and a run that fails
// names the damaged file.
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "jet/ExerciseTables.h"

using kivtest::readAll;
using kivtest::writeAll;

namespace {

struct WatchedRun {
    bool ended = false;  // on its own, within the time limit
    bool crashed = false;
    int exitCode = -1;
    QString output;      // standard output and error
};

WatchedRun runWatched(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", folder);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    WatchedRun run;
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

// Cut copies come first in damagedCopies(): a file cut short can never be read whole.
constexpr int CutCopies = 6;

} // namespace

// Each kivtool reader on one kind of file, the file damaged: every run ends by itself without a
// crash; a cut file always fails and the message names it; a changed byte may go unnoticed
// (a caption's letter), but when it fails the message names the file.
TEST(DamagedFileReaders, FailWithTheFileNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir demo(QStringLiteral(KIV_DEMO_BUILT));
    const QString tool = QStringLiteral(KIVTOOL_EXE);
    const QString page = QStringLiteral(KIV_DEMO_SOURCES "/Demo.pages/Knoepfe.txt");
    const QString block = dir.filePath(QStringLiteral("page.kiv"));
    ASSERT_EQ(runWatched(tool, {"text2bin", page, block, "--block"}, dir.path()).exitCode, 0);
    const QString packedTree = dir.filePath(QStringLiteral("packed.tup"));
    ASSERT_EQ(runWatched(tool, {"pack", demo.filePath("Demo.tup"), packedTree}, dir.path()).exitCode, 0);
    const QString exerciseDb = dir.filePath(QStringLiteral("Uebungen.mdb"));
    ASSERT_TRUE(kivtest::jet::SaveJet4(exerciseDb, kivtest::jet::ExerciseTables()));

    struct Reader {
        QStringList command;  // the damaged copy's name is appended
        QString original;
        QStringList after;    // arguments after the file
    };
    const Reader readers[] = {
        {{"tree"}, demo.filePath("Demo.tup"), {}},
        {{"tree"}, packedTree, {}},
        {{"lib"}, demo.filePath("Demo.tpl"), {}},
        {{"load"}, block, {}},
        {{"bin2text"}, block, {}},
        {{"unpack"}, packedTree, {dir.filePath("unpacked.bin")}},
        {{"text2bin"}, page, {dir.filePath("out.bin")}},
        {{"exdb", "dump"}, exerciseDb, {}},
    };
    for (const Reader &reader : readers) {
        const QByteArray original = readAll(reader.original);
        ASSERT_FALSE(original.isEmpty()) << qPrintable(reader.original);
        const QString damagedName = QStringLiteral("damaged-") + QFileInfo(reader.original).fileName();
        int variant = 0;
        for (const QByteArray &damaged : damagedCopies(original)) {
            ASSERT_TRUE(writeAll(dir.filePath(damagedName), damaged));
            const WatchedRun run = runWatched(tool, reader.command + QStringList{damagedName} + reader.after, dir.path());
            const QString what = QStringLiteral("%1 %2 variant %3").arg(reader.command.join(' '), damagedName).arg(variant);
            EXPECT_TRUE(run.ended && !run.crashed) << qPrintable(what) << "\n" << qPrintable(run.output);
            if (variant < CutCopies) {
                EXPECT_NE(run.exitCode, 0) << qPrintable(what);
            }
            if (run.exitCode != 0) {
                EXPECT_TRUE(run.output.contains(damagedName)) << qPrintable(what) << "\n" << qPrintable(run.output);
            }
            ++variant;
        }
    }
}

TEST_P(DamagedFilesTest, EveryRunEndsAndAFailureNamesTheFile)
{
    const QString damagedName = QString::fromLatin1(GetParam()); // "Demo.tup" or "Demo.tpl"
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The whole demo, with the pictures its pages name.
    const QDir demo(QStringLiteral(KIV_DEMO_BUILT));
    QDirIterator files(demo.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = demo.relativeFilePath(files.next());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(name)).path()));
        ASSERT_TRUE(QFile::copy(demo.filePath(name), dir.filePath(name))) << qPrintable(name);
    }
    const QString target = dir.filePath(damagedName);
    const QByteArray plain = readAll(target);
    ASSERT_FALSE(plain.isEmpty());

    // The same file compressed, as projects are usually delivered.
    const QString packedName = dir.filePath(QStringLiteral("packed.bin"));
    const WatchedRun pack = runWatched(QStringLiteral(KIVTOOL_EXE), {"pack", target, packedName}, dir.path());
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
            const WatchedRun check = runWatched(QStringLiteral(KIVTOOL_EXE), {"check", "Demo.tpj"}, dir.path());
            EXPECT_TRUE(check.ended && !check.crashed) << qPrintable(what);
            if (check.exitCode != 0) {
                EXPECT_TRUE(check.output.contains(damagedName)) << qPrintable(what) << "\n" << qPrintable(check.output);
            }

            const WatchedRun play = runWatched(QStringLiteral(KIVPLAYER_EXE), {"Demo.tpj", "/preview:0", "Batch.ini"}, dir.path());
            EXPECT_TRUE(play.ended && !play.crashed) << qPrintable(what) << "\n" << qPrintable(play.output);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TreeAndLibrary, DamagedFilesTest, ::testing::Values("Demo.tup", "Demo.tpl"));
