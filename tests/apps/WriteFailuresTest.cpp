// Writes that fail, as a user meets them on the command line: every one ends with a non-zero
// status and a message, and none of them leaves a half-written result or replaces what stands
// at the target name. The tests may run as root, where permissions stop nothing: the failures
// come from a file-size limit, /dev/full and files standing where folders must be.
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct LimitedRun {
    int exitCode = -1;
    QString out, err;
};

struct RunOptions {
    qint64 fileSizeLimit = 0; // bytes one file may grow to; 0: no limit
    QString standardOutput;   // a file standard output goes to; empty: read here
};

LimitedRun runLimited(const QString &program, const QStringList &args, const RunOptions &options = {})
{
    QProcess p;
    if (!options.standardOutput.isEmpty())
        p.setStandardOutputFile(options.standardOutput);
    if (options.fileSizeLimit > 0) {
        const rlim_t limit = rlim_t(options.fileSizeLimit);
        // A write past the limit then fails with EFBIG instead of ending the program.
        p.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit l{limit, limit};
            setrlimit(RLIMIT_FSIZE, &l);
        });
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

LimitedRun kivtoolLimited(const QStringList &args, const RunOptions &options = {})
{
    return runLimited(QStringLiteral(KIVTOOL_EXE), args, options);
}

// Every file below Folder with its bytes, hidden ones included.
QMap<QString, QByteArray> contents(const QString &Folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(Folder).relativeFilePath(path), kivtest::readAll(path));
    }
    return files;
}

// The names in Folder, hidden ones included: what a run left beside its target.
QStringList entries(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

mode_t fileType(const QString &Path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

mode_t permissions(const QString &Path)
{
    struct stat st;
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A form as text ("form.txt", returned) and converted by kivtool ("form.bin") in Dir.
QString writeForm(const QTemporaryDir &Dir)
{
    const QString text = Dir.filePath(QStringLiteral("form.txt"));
    kivtest::writeAll(text, "object Form1: TForm\n  Left = 10\nend\n");
    kivtoolLimited({QStringLiteral("text2bin"), text, Dir.filePath(QStringLiteral("form.bin"))});
    return text;
}

constexpr qint64 Limit = 64 * 1024;

// Sources of a project whose tree holds only its root, given as text.
void writeProjectSources(const QString &Src, const QByteArray &Root = "object Project: TKivProject\nend\n")
{
    QDir().mkpath(Src + QStringLiteral("/p"));
    kivtest::writeAll(Src + QStringLiteral("/P.tpj"), "[Libraries]\r\n");
    kivtest::writeAll(Src + QStringLiteral("/P.tree"), "'Projekt' p/Projekt.txt\n");
    kivtest::writeAll(Src + QStringLiteral("/p/Projekt.txt"), Root);
}

// Sources of a project whose build writes a small file, then one larger than Limit, then more.
void writeSources(const QString &Src, const QByteArray &Small)
{
    writeProjectSources(Src);
    QDir().mkpath(Src + QStringLiteral("/assets"));
    kivtest::writeAll(Src + QStringLiteral("/assets/klein.txt"), Small);
    kivtest::writeAll(Src + QStringLiteral("/assets/mitte.bin"), QByteArray(2 * Limit, 'x'));
}

} // namespace

// A build that fails on a file in the middle keeps the old output whole; an extract that fails
// leaves no sources. Nothing of the failed run stays beside the target.
TEST(WriteFailures, BuildAndExtractFailingMidwayLeaveTheOldResult)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    const QString out = dir.filePath(QStringLiteral("out"));
    writeSources(src, "alt\n");
    LimitedRun run = kivtoolLimited({QStringLiteral("build"), src, out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QMap<QString, QByteArray> before = contents(out);
    ASSERT_EQ(before.value(QStringLiteral("klein.txt")), QByteArray("alt\n"));
    const QStringList beside = entries(dir.path());

    writeSources(src, "neu\n");
    run = kivtoolLimited({QStringLiteral("build"), src, out}, {Limit, {}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("mitte.bin\" konnte nicht geschrieben werden"))) << run.err.toStdString();
    EXPECT_EQ(contents(out), before);
    EXPECT_EQ(entries(dir.path()), beside);

    // Into a new folder: no folder at all.
    run = kivtoolLimited({QStringLiteral("build"), src, dir.filePath(QStringLiteral("neu"))}, {Limit, {}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(entries(dir.path()), beside);

    // Unlimited, the new build replaces the old files.
    run = kivtoolLimited({QStringLiteral("build"), src, out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(kivtest::readAll(out + QStringLiteral("/klein.txt")), QByteArray("neu\n"));

    // Through a link to the output folder: the files go where it points, the link stays.
    const QString link = dir.filePath(QStringLiteral("verweis"));
    ASSERT_TRUE(QFile::link(out, link));
    kivtest::writeAll(src + QStringLiteral("/assets/klein.txt"), "verlinkt\n");
    run = kivtoolLimited({QStringLiteral("build"), src, link});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(fileType(link), mode_t(S_IFLNK));
    EXPECT_EQ(kivtest::readAll(out + QStringLiteral("/klein.txt")), QByteArray("verlinkt\n"));
    kivtest::writeAll(src + QStringLiteral("/assets/klein.txt"), "neu\n");
    ASSERT_EQ(kivtoolLimited({QStringLiteral("build"), src, out}).exitCode, 0);

    // Extract: the project file, the tree and a small asset are written before the large one fails.
    const QString back = dir.filePath(QStringLiteral("zurueck"));
    const QStringList besideExtract = entries(dir.path());
    run = kivtoolLimited({QStringLiteral("extract"), out + QStringLiteral("/P.tpj"), back}, {Limit, {}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("mitte.bin\" konnte nicht geschrieben werden"))) << run.err.toStdString();
    EXPECT_EQ(entries(dir.path()), besideExtract);

    run = kivtoolLimited({QStringLiteral("extract"), out + QStringLiteral("/P.tpj"), back});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(back + QStringLiteral("/P.tree")).isFile());

    // A folder standing where an output file goes: nothing of the build is moved in.
    ASSERT_TRUE(QFile::remove(out + QStringLiteral("/mitte.bin")));
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/mitte.bin")));
    kivtest::writeAll(src + QStringLiteral("/assets/klein.txt"), "neuer\n");
    run = kivtoolLimited({QStringLiteral("build"), src, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(kivtest::readAll(out + QStringLiteral("/klein.txt")), QByteArray("neu\n"));
}

// A page whose text form is larger than its stored form: extract fails on writing the page, and
// does not pass that over by keeping the tree unchanged under assets instead.
TEST(WriteFailures, ExtractFailingOnAPageOfATree)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    // A tab is one byte stored and "#9" in the text form.
    writeProjectSources(src, "object Project: TKivProject\n  Title = " + QByteArray("#9").repeated(Limit * 3 / 4) + "\nend\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    LimitedRun run = kivtoolLimited({QStringLiteral("build"), src, out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_LT(QFileInfo(out + QStringLiteral("/P.tup")).size(), Limit);

    run = kivtoolLimited({QStringLiteral("extract"), out + QStringLiteral("/P.tpj"), dir.filePath(QStringLiteral("zurueck"))}, {Limit, {}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Projekt.txt\" konnte nicht geschrieben werden"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("zurueck"))));
}

// What stands at the target name decides how it is written: a device or a pipe is written to,
// a link is followed to its file, a file keeps its permissions.
TEST(WriteFailures, TargetsThatAreNoPlainFile)
{
    QTemporaryDir dir;
    const QString text = writeForm(dir);
    const QByteArray binary = kivtest::readAll(dir.filePath(QStringLiteral("form.bin")));
    ASSERT_FALSE(binary.isEmpty());

    // /dev/full: the write fails and the device stays a device.
    LimitedRun run = kivtoolLimited({QStringLiteral("text2bin"), text, QStringLiteral("/dev/full")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("\"/dev/full\" konnte nicht geschrieben werden"))) << run.err.toStdString();
    EXPECT_EQ(fileType(QStringLiteral("/dev/full")), mode_t(S_IFCHR));

    // A FIFO: the bytes go to whoever reads it.
    const QString fifo = dir.filePath(QStringLiteral("rohr"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    run = kivtoolLimited({QStringLiteral("text2bin"), text, fifo});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    if (!reader.waitForFinished(10000))
        reader.kill();
    EXPECT_EQ(reader.readAllStandardOutput(), binary);
    EXPECT_EQ(fileType(fifo), mode_t(S_IFIFO));

    // A symbolic link: the file it names gets the bytes and keeps its permissions; the link stays.
    const QString file = dir.filePath(QStringLiteral("ziel.bin"));
    kivtest::writeAll(file, "alt");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir.filePath(QStringLiteral("verweis.bin"));
    ASSERT_TRUE(QFile::link(QStringLiteral("ziel.bin"), link));
    run = kivtoolLimited({QStringLiteral("text2bin"), text, link});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(fileType(link), mode_t(S_IFLNK));
    EXPECT_EQ(kivtest::readAll(file), binary);
    EXPECT_EQ(permissions(file), mode_t(0640));

    // A link to a file not there yet: the file is made where the link points.
    const QString dangling = dir.filePath(QStringLiteral("vorweg.bin"));
    ASSERT_TRUE(QFile::link(QStringLiteral("neu.bin"), dangling));
    EXPECT_EQ(kivtoolLimited({QStringLiteral("text2bin"), text, dangling}).exitCode, 0);
    EXPECT_EQ(fileType(dangling), mode_t(S_IFLNK));
    EXPECT_EQ(kivtest::readAll(dir.filePath(QStringLiteral("neu.bin"))), binary);

    // A file where a folder must be: reported, nothing made.
    run = kivtoolLimited({QStringLiteral("text2bin"), text, text + QStringLiteral("/x.bin")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("konnte nicht geschrieben werden"))) << run.err.toStdString();
}

// Whatever a command prints, a standard output that takes nothing makes it fail.
TEST(WriteFailures, StandardOutputThatTakesNothing)
{
    QTemporaryDir dir;
    writeForm(dir);
    const QString binary = dir.filePath(QStringLiteral("form.bin"));

    const QList<QStringList> commands = {
        {QStringLiteral("bin2text"), binary},
        {QStringLiteral("load"), binary},
        {QStringLiteral("--version")},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        EXPECT_EQ(kivtoolLimited(args).exitCode, 0);
        const LimitedRun run = kivtoolLimited(args, {0, QStringLiteral("/dev/full")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Ausgabe konnte nicht geschrieben werden"))) << run.err.toStdString();
    }
}

// A batch screenshot that cannot be written names its file on the error output and fails the
// run; the other screenshots are still taken.
TEST(WriteFailures, BatchScreenshotThatCannotBeWritten)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("src/p")));
    kivtest::writeAll(dir.filePath(QStringLiteral("src/P.tpj")), "[Libraries]\r\n");
    kivtest::writeAll(dir.filePath(QStringLiteral("src/P.tree")), "'Projekt' p/Projekt.txt\n  'Start' p/Start.txt\n");
    kivtest::writeAll(dir.filePath(QStringLiteral("src/p/Projekt.txt")), "object Project: TKivProject\nend\n");
    kivtest::writeAll(dir.filePath(QStringLiteral("src/p/Start.txt")),
                      "object Start: TKivTupPage\n  KivName = 'Start'\n  Width = 200\n  Height = 100\nend\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    const LimitedRun build = kivtoolLimited({QStringLiteral("build"), dir.filePath(QStringLiteral("src")), out});
    ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();

    // "kein" is a file, so nothing can be made in it, whoever runs the test.
    kivtest::writeAll(out + QStringLiteral("/kein"), "");
    kivtest::writeAll(out + QStringLiteral("/Batch.ini"),
                      "StartFunc=AUTOPLAY\r\n[AutoPlay]\r\nSCREENSHOT Start Leer kein/bild\r\nSCREENSHOT Start Leer gut\r\n");
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    player.setProcessEnvironment(env);
    player.setWorkingDirectory(out);
    player.start(QStringLiteral(KIVPLAYER_EXE), {out + QStringLiteral("/P.tpj"), QStringLiteral("/preview:0"), out + QStringLiteral("/Batch.ini")});
    ASSERT_TRUE(player.waitForFinished(60000));
    const QString err = QString::fromUtf8(player.readAllStandardError());
    EXPECT_EQ(player.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("kein/bild.bmp\" konnte nicht geschrieben werden"))) << err.toStdString();
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/gut.bmp")).isFile());
}
