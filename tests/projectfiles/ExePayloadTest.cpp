/*
 * Tests the reader and writer of a project payload appended to an executable: a directory of
 * length-prefixed name and data entries closed by an END entry, then a 166-byte trailer at the end
 * of the file that holds the directory's offset, the project file name and window settings. The
 * helpers build payloads byte by byte, so the reader is checked against an encoding of its own
 * rather than against AppendPayload. The fixture writes each payload after a fixed program prefix
 * into a sandbox file named Tutorial. The tests cover fetching entries into the loader's temporary
 * folder, the override folder next to the executable, damaged directories that are refused with
 * one message, and entry names that try to leave the folder. They also cover a round trip through
 * kiv::AppendPayload, including a copy of this test binary that reads its own payload in a child
 * process.
 */
#include "LoaderTestSupport.h"
#include "projectfiles/ExePayload.h"
#include "projectfiles/KivLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtEndian>

using kivtest::TuclFixture;

namespace {

// Payloads are written byte by byte here, independently of AppendPayload.
QByteArray Int32(qint32 value)
{
    // Four bytes in little-endian order, for the counts and offsets in the directory and trailer;
    // 11 becomes 0B 00 00 00.
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// One directory entry: name length, name, data length, data. Entry("Start.gif", "GIF89a") is 4 + 9
// + 4 + 6 = 23 bytes, and the loader reports DataLength 6 for it.
QByteArray Entry(const QByteArray &name, const QByteArray &data)
{
    return Int32(qint32(name.size())) + name + Int32(qint32(data.size())) + data;
}

// The closing entry is a name of length 3 reading END, with no data length after it; AppendPayload
// refuses a source file named END.
QByteArray EndEntry()
{
    return Int32(3) + "END";
}

// Lays out the trailer as the loader reads it: an 11-byte tag, the directory's offset at byte 11,
// the project name's length at byte 15 and the name from byte 16, window mode and position as
// 32-bit values at 116 and 120, and the on-top and one-instance flags at 124 and 125.
QByteArray Trailer(qint32 directory, const QByteArray &project, int winMode = 0, int winPos = 0, bool onTop = false,
                   bool oneInstance = false)
{
    QByteArray t(166, '\0');
    t.replace(0, 11, "\x0AKIV3EXERES");
    qToLittleEndian(directory, t.data() + 11);
    t[15] = char(project.size());
    t.replace(16, project.size(), project);
    qToLittleEndian(qint32(winMode), t.data() + 116);
    qToLittleEndian(qint32(winPos), t.data() + 120);
    t[124] = onTop ? 1 : 0;
    t[125] = oneInstance ? 1 : 0;
    // The round-trip test compares only the first 126 trailer bytes, so whatever AppendPayload
    // writes into these 40 is not checked.
    t.replace(126, 40, QByteArray(40, '\x7F')); // not read
    return t;
}

// Bytes that precede every payload; good trailers give program.size() as the directory offset, the
// first byte after them.
const QByteArray program = QByteArray("\x7F" "ELF stand-in for the player") + QByteArray(300, '\x90');

// exe is the sandbox file Tutorial; it has no extension, so its override folder is Tutorial.files.
struct ExeLoaderTest : kivtest::LoaderTest {
    QString exe;
    void SetUp() override
    {
        kivtest::LoaderTest::SetUp();
        exe = Sandbox(QStringLiteral("Tutorial"));
    }
    // Overwrites the whole file on each call, so one test can write several payloads into the same
    // exe in turn.
    void WriteExe(const QByteArray &directory, const QByteArray &trailer)
    {
        ASSERT_TRUE(kivtest::writeAll(exe, program + directory + trailer));
    }
    // A plain project text, the compressed page fixture and a six-byte picture, then END. Fetching
    // Seiten.tup must yield multi.plain, so compressed entries are unpacked on the way out.
    QByteArray GoodDirectory() const
    {
        return Entry("Projekt.tpj", "[Libraries]\r\nLib1=Basis.tpl\r\n") +
               Entry("Seiten.tup", kivtest::readAll(TuclFixture("multi.tucl"))) + Entry("Start.gif", "GIF89a") + EndEntry();
    }
};

// The single message that every refused directory gives, quoting the executable's path.
QString Damaged(const QString &exe)
{
    return QStringLiteral("Die angehängten Projektdateien in \"%1\" sind beschädigt!").arg(exe);
}

} // namespace

TEST_F(ExeLoaderTest, FetchesEveryEntryIntoTheTemporaryFolder)
{
    // Directory right after program, window mode 2, position 1, on top set, one instance clear;
    // each value is read back from the trailer below.
    WriteExe(GoodDirectory(), Trailer(program.size(), "Projekt.tpj", 2, 1, true, false));
    TKivExeLoader loader(exe);
    ASSERT_TRUE(loader.HasTrailer());
    EXPECT_EQ(loader.Trailer().ProjectFile, QStringLiteral("Projekt.tpj"));
    EXPECT_EQ(loader.Trailer().WinMode, 2);
    EXPECT_EQ(loader.Trailer().WinPos, 1);
    EXPECT_TRUE(loader.Trailer().OnTop);
    EXPECT_FALSE(loader.Trailer().OneInstance);
    // The END entry is not counted among the entries.
    ASSERT_EQ(loader.Entries().size(), 3);
    EXPECT_EQ(loader.Entries().at(2).Name, QStringLiteral("Start.gif"));
    EXPECT_EQ(loader.Entries().at(2).DataLength, 6);

    // The expectations below append file names directly to this folder, so it ends in a separator.
    const QString folder = TempFolderOf(loader);
    // Plain entries are copied too; compressed ones are unpacked; names match in any case.
    EXPECT_EQ(loader.Fetch(QStringLiteral("projekt.TPJ")), folder + QStringLiteral("projekt.TPJ"));
    EXPECT_EQ(kivtest::readAll(folder + QStringLiteral("projekt.TPJ")), "[Libraries]\r\nLib1=Basis.tpl\r\n");
    // The Windows path is reduced to its file part Seiten.tup before the payload is searched.
    const QString pages = loader.Fetch(QStringLiteral("C:\\Autor\\Seiten.tup"));
    EXPECT_EQ(pages, folder + QStringLiteral("Seiten.tup"));
    EXPECT_EQ(kivtest::readAll(pages), kivtest::readAll(TuclFixture("multi.plain")));
    // Resolve returns the copy that Fetch already made, under the same path.
    EXPECT_EQ(loader.Resolve(QStringLiteral("Seiten.tup")), pages);

    // A name the payload does not hold is looked for in the override folder only.
    EXPECT_EQ(loader.Fetch(QStringLiteral("Fehlt.gif")), Sandbox(QStringLiteral("Tutorial.files/Fehlt.gif")));
}

TEST_F(ExeLoaderTest, OverrideFolderWinsOverThePayload)
{
    WriteExe(GoodDirectory(), Trailer(program.size(), "Projekt.tpj"));
    // A local file in the override folder with the same name in other case must take precedence
    // over the payload's Start.gif.
    ASSERT_TRUE(QDir(sandbox.path()).mkpath(QStringLiteral("Tutorial.files")));
    const QString local = Sandbox(QStringLiteral("Tutorial.files/START.GIF"));
    ASSERT_TRUE(kivtest::writeAll(local, "newer picture"));
    TKivExeLoader loader(exe);
    EXPECT_EQ(loader.BaseFolder(), Sandbox(QStringLiteral("Tutorial.files/")));
    EXPECT_EQ(loader.Fetch(QStringLiteral("Bilder\\Start.gif")), local);

    // OverrideFolderFor drops only the last extension, so Kurs.v2.bin gives Kurs.v2/. A name
    // without an extension gets .files appended, because the folder could not share the
    // executable's own path.
    const struct {
        const char *exe, *folder;
    } folders[] = {
        {"/opt/kurs/Tutorial.exe", "/opt/kurs/Tutorial/"},
        {"/opt/kurs/Kurs.v2.bin", "/opt/kurs/Kurs.v2/"},
        {"/opt/kurs/Tutorial", "/opt/kurs/Tutorial.files/"},
    };
    for (const auto &f : folders)
        EXPECT_EQ(TKivExeLoader::OverrideFolderFor(QString::fromUtf8(f.exe)), QString::fromUtf8(f.folder)) << f.exe;
}

TEST_F(ExeLoaderTest, ExecutablesWithoutProjectOrFiles)
{
    // 200 bytes of 'x' hold no trailer, so the file counts as a plain executable with no entries,
    // and no error is raised.
    WriteExe(QByteArray(), QByteArray(200, 'x'));
    TKivExeLoader plain(exe);
    EXPECT_FALSE(plain.HasTrailer());
    EXPECT_TRUE(plain.Entries().isEmpty());

    // A trailer whose directory holds only END: the trailer is there, but there are no entries.
    WriteExe(EndEntry(), Trailer(program.size(), "Projekt.tpj"));
    TKivExeLoader empty(exe);
    EXPECT_TRUE(empty.HasTrailer());
    EXPECT_TRUE(empty.Entries().isEmpty());

    // Default construction reads the running test binary, which carries no payload.
    TKivExeLoader own; // this program's own file
    EXPECT_EQ(own.ExePath(), QCoreApplication::applicationFilePath());
    EXPECT_FALSE(own.HasTrailer());
}

TEST_F(ExeLoaderTest, DamagedDirectoriesAreRefused)
{
    // Offset of the directory in a good file, right after program.
    const qint32 at = qint32(program.size());
    // Each case breaks one rule: lengths must not be negative and must stay inside the file, the
    // list must end with END, and the directory must start inside the file and before the trailer.
    // -4 lies before the file, and at + size + 10 points into the trailer.
    const struct {
        const char *what;
        QByteArray directory;
        qint32 offset;
    } cases[] = {
        {"negative name length", Int32(-5) + "abc" + EndEntry(), at},
        {"negative data length", "\x05\0\0\0" + QByteArray("a.gif") + Int32(-1) + EndEntry(), at},
        {"data past the end", "\x05\0\0\0" + QByteArray("a.gif") + Int32(1000000), at},
        {"name past the end", Int32(1000000) + "a.gif", at},
        {"no END entry", Entry("a.gif", "x"), at},
        {"directory before the file", GoodDirectory(), -4},
        {"directory in the trailer", GoodDirectory(), at + qint32(GoodDirectory().size()) + 10},
    };
    for (const auto &c : cases) {
        WriteExe(c.directory, Trailer(c.offset, "Projekt.tpj"));
        // Construction itself must throw; reaching ADD_FAILURE means that the damage went
        // unnoticed.
        try {
            TKivExeLoader loader(exe);
            ADD_FAILURE() << c.what;
        } catch (const EKivLoadError &e) {
            EXPECT_EQ(e.Message(), Damaged(exe)) << c.what;
        }
    }
}

TEST_F(ExeLoaderTest, DamagedPayloadsFailWithoutHarm)
{
    // Seeded damage of the directory and the trailer's offset: the loader either reads what is
    // there or refuses with its message; fetching never reads outside the file.
    const QByteArray directory = GoodDirectory();
    // A fixed seed makes every run damage the same bytes, so a failure repeats.
    quint32 seed = 99;
    // A linear congruential step; the low 8 bits are dropped from each value used.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = directory;
        // One to three bytes of the directory get random values.
        for (int flips = 1 + next() % 3; flips > 0; --flips)
            damaged[next() % damaged.size()] = char(next());
        // Every fourth round also replaces the offset with an arbitrary value below 2000.
        const qint32 offset = round % 4 == 0 ? qint32(next() % 2000) : qint32(program.size());
        WriteExe(damaged, Trailer(offset, "Projekt.tpj"));
        try {
            TKivExeLoader loader(exe);
            // A loader that was built must be able to try every entry it listed; an EKivLoadError
            // from a single fetch is accepted.
            for (const TKivPayloadEntry &entry : loader.Entries()) {
                try {
                    loader.Fetch(entry.Name);
                } catch (const EKivLoadError &) {
                }
            }
        } catch (const EKivLoadError &e) {
            EXPECT_EQ(e.Message(), Damaged(exe));
            ++refused;
        }
    }
    // At least 50 of the 300 rounds must be refused, so the damage does reach the checks and not
    // only the data bytes.
    EXPECT_GT(refused, 50);
}

TEST_F(ExeLoaderTest, EntryNamesCannotLeaveTheTemporaryFolder)
{
    // Names that try to leave the folder: parent references, Windows separators and an absolute
    // path.
    WriteExe(Entry("..", "one") + Entry("..\\..\\evil.txt", "two") + Entry("/etc/x", "three") + EndEntry(),
             Trailer(program.size(), "Projekt.tpj"));
    TKivExeLoader loader(exe);
    const QString folder = TempFolderOf(loader);
    // ".." has no usable file part and becomes tmp.tmp inside the folder.
    EXPECT_EQ(loader.Fetch(QStringLiteral("..")), folder + QStringLiteral("tmp.tmp"));
    EXPECT_EQ(kivtest::readAll(folder + QStringLiteral("tmp.tmp")), "one");
    EXPECT_EQ(loader.Fetch(QStringLiteral("evil.txt")), folder + QStringLiteral("evil.txt"));
    EXPECT_EQ(kivtest::readAll(folder + QStringLiteral("evil.txt")), "two");
    // The lookup goes by file part: ..\..\x asks for x, which matches the entry /etc/x.
    EXPECT_EQ(kivtest::readAll(loader.Fetch(QStringLiteral("..\\..\\x"))), "three");
    // Nothing landed in the system temporary folder itself or next to the executable; the sandbox
    // still holds only Tutorial.
    EXPECT_EQ(QDir(systemTemp.path()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(sandbox.path()).entryList(QDir::Files), QStringList{QStringLiteral("Tutorial")});
}

TEST_F(ExeLoaderTest, AppendPayloadWritesWhatTheReaderReads)
{
    // A plain text, a compressed page file and a larger binary whose name has a non-ASCII letter,
    // to check how names are stored.
    ASSERT_TRUE(kivtest::writeAll(Sandbox(QStringLiteral("Projekt.tpj")), "[Libraries]"));
    ASSERT_TRUE(QFile::copy(TuclFixture("multi.tucl"), Sandbox(QStringLiteral("Seiten.tup"))));
    ASSERT_TRUE(kivtest::writeAll(Sandbox(QStringLiteral("Übung.mdb")), QByteArray(5000, 'm')));
    ASSERT_TRUE(kivtest::writeAll(exe, program));

    const QStringList files = {Sandbox(QStringLiteral("Projekt.tpj")), Sandbox(QStringLiteral("Seiten.tup")),
                               Sandbox(QStringLiteral("Übung.mdb"))};
    TKivExeTrailer trailer;
    trailer.ProjectFile = QStringLiteral("Projekt.tpj");
    trailer.WinMode = 4;
    trailer.OneInstance = true;
    {
        // The QFile closes at the end of the block, so the payload is on disk before it is read
        // back.
        QFile out(exe);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        QString error;
        ASSERT_TRUE(kiv::AppendPayload(out, files, trailer, error)) << error.toStdString();
    }
    const QByteArray bytes = kivtest::readAll(exe);
    EXPECT_TRUE(bytes.startsWith(program));
    // The comparison shows that WinPos and OnTop, which were left unset, are written as 0 and
    // false.
    EXPECT_EQ(bytes.right(166).left(126), Trailer(program.size(), "Projekt.tpj", 4, 0, false, true).left(126));
    // The directory starts right after program, with name length 11 and the bare file name,
    // without the sandbox folder.
    EXPECT_EQ(bytes.mid(program.size(), 15), Int32(11) + "Projekt.tpj");

    TKivExeLoader loader(exe);
    ASSERT_EQ(loader.Entries().size(), 3);
    EXPECT_EQ(loader.Entries().at(2).Name, QStringLiteral("Übung.mdb"));
    // The lookup of the non-ASCII name ignores case as well.
    EXPECT_EQ(kivtest::readAll(loader.Fetch(QStringLiteral("übung.MDB"))), QByteArray(5000, 'm'));
    // The page file is stored as it was on disk and comes back as multi.plain.
    EXPECT_EQ(kivtest::readAll(loader.Fetch(QStringLiteral("Seiten.tup"))), kivtest::readAll(TuclFixture("multi.plain")));

    // Names must be unique without regard to case, and "END" is taken.
    ASSERT_TRUE(QDir(sandbox.path()).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(kivtest::writeAll(Sandbox(QStringLiteral("sub/PROJEKT.TPJ")), "x"));
    ASSERT_TRUE(kivtest::writeAll(Sandbox(QStringLiteral("END")), "x"));
    // Each case must fail with exactly this message: duplicate names in any case, the reserved
    // END, and a source file that does not exist.
    const struct {
        QStringList files;
        QString error;
    } refused[] = {
        {{files.at(0), Sandbox(QStringLiteral("sub/PROJEKT.TPJ"))}, QStringLiteral("Dateiname \"PROJEKT.TPJ\" kommt mehrfach vor!")},
        {{Sandbox(QStringLiteral("END"))}, QStringLiteral("Dateiname \"END\" ist nicht erlaubt!")},
        {{Sandbox(QStringLiteral("fehlt.gif"))}, QStringLiteral("Datei \"%1\" nicht gefunden!").arg(Sandbox(QStringLiteral("fehlt.gif")))},
    };
    for (const auto &r : refused) {
        // A fresh in-memory copy of program for each case, so a refusal leaves nothing on disk.
        QByteArray target = program;
        QBuffer out(&target);
        out.open(QIODevice::ReadWrite);
        QString error;
        EXPECT_FALSE(kiv::AppendPayload(out, r.files, trailer, error));
        EXPECT_EQ(error, r.error);
    }
}

// A copy of this test program with a project appended reads the project from its own file,
// as a bundled player does. The parent test makes the copy and runs the child test in it.
TEST(OwnPayload, ChildReadsItsOwnFile)
{
    // Only the copy started by CopyWithProjectReadsItself sets this variable; in a normal run this
    // test is skipped.
    if (!qEnvironmentVariableIsSet("KIV_OWN_PAYLOAD_CHILD"))
        GTEST_SKIP() << "runs inside the copy made by OwnPayload.CopyWithProjectReadsItself";
    // Default construction reads the running executable, which is the copy with the appended
    // payload.
    TKivExeLoader loader;
    ASSERT_TRUE(loader.HasTrailer());
    EXPECT_EQ(loader.Trailer().ProjectFile, QStringLiteral("Kurs.tpj"));
    EXPECT_EQ(kivtest::readAll(loader.Fetch(loader.Trailer().ProjectFile)), "[Libraries]\r\n");
}

TEST(OwnPayload, CopyWithProjectReadsItself)
{
    // Inside the copy this test is skipped, so the copy never makes a further copy of itself.
    if (qEnvironmentVariableIsSet("KIV_OWN_PAYLOAD_CHILD"))
        GTEST_SKIP();
    QTemporaryDir dir;
    // The copy has no extension, like the sandbox file in the other tests.
    const QString copy = dir.path() + QStringLiteral("/Kurs");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    ASSERT_TRUE(kivtest::writeAll(dir.path() + QStringLiteral("/Kurs.tpj"), "[Libraries]\r\n"));
    {
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        TKivExeTrailer trailer;
        trailer.ProjectFile = QStringLiteral("Kurs.tpj");
        QString error;
        ASSERT_TRUE(kiv::AppendPayload(out, {dir.path() + QStringLiteral("/Kurs.tpj")}, trailer, error));
    }
    ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/Kurs.tpj"))); // only the payload has it now
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KIV_OWN_PAYLOAD_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Only the child test runs, so a passing child prints exactly one passed test.
    child.start(copy, {QStringLiteral("--gtest_filter=OwnPayload.ChildReadsItsOwnFile")});
    // The child gets 60 seconds; if it hangs, this assertion fails.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
