/*
 * Tests TKivFileLoader, which maps project file names, often Windows paths, to local files under a
 * base folder and copies compressed files, unpacked, into a temporary folder of its own. The
 * fixture lays out Kurs with a compressed page file Seiten.tup and a picture under Bilder. The
 * tests check lookup by separators, case and file part, the cache behind Resolve, how the
 * temporary folder is named, its permissions and its removal with the loader, the error when it
 * cannot be made, the names chosen inside it, and how the base folder gets its trailing separator.
 */
#include "LoaderTestSupport.h"
#include "projectfiles/KivLoader.h"

#include <QFile>
#include <QFileInfo>

using kivtest::TuclFixture;

namespace {

struct FileLoaderTest : kivtest::LoaderTest {
    QString packedPlain;
    void SetUp() override
    {
        kivtest::LoaderTest::SetUp();
        QDir(sandbox.path()).mkpath(QStringLiteral("Kurs/Bilder"));
        ASSERT_TRUE(QFile::copy(TuclFixture("multi.tucl"), Sandbox(QStringLiteral("Kurs/Seiten.tup"))));
        ASSERT_TRUE(kivtest::writeAll(Sandbox(QStringLiteral("Kurs/Bilder/Start.GIF")), "GIF89a"));
        // The expected unpacked content is kept as hex, so a mismatch prints in readable form.
        packedPlain = QString::fromLatin1(kivtest::readAll(TuclFixture("multi.plain")).toHex());
    }
    QString Hex(const QString &file) const { return QString::fromLatin1(kivtest::readAll(file).toHex()); }
};

} // namespace

TEST_F(FileLoaderTest, FindsLocalFilesAsWindowsNamedThem)
{
    TKivFileLoader loader(Sandbox(QStringLiteral("Kurs")));
    EXPECT_EQ(loader.BaseFolder(), Sandbox(QStringLiteral("Kurs/")));
    const QString picture = Sandbox(QStringLiteral("Kurs/Bilder/Start.GIF"));
    const QString elsewhere = QStringLiteral("C:\\Autor\\Kurs\\Bilder\\Start.GIF");
    // Lookup tries the path as given, then with backslashes as separators and case ignored, then
    // the file part in the base folder; a name found none of these ways comes back unchanged.
    const struct {
        QString asked, found;
    } cases[] = {
        {picture, picture},                                            // plain file: used in place
        {Sandbox(QStringLiteral("kurs\\bilder\\start.gif")), picture}, // separators and case
        {elsewhere, elsewhere},                // its file part is not in the base folder: unchanged
        {QStringLiteral("Fehlt.gif"), QStringLiteral("Fehlt.gif")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loader.Fetch(c.asked), c.found) << c.asked.toStdString();
    EXPECT_TRUE(TempEntries().isEmpty()) << "plain files need no temporary folder";

    // Found by its file part in the base folder, in another case, and unpacked.
    const QString unpacked = loader.Fetch(QStringLiteral("C:\\Autor\\Kurs\\seiten.TUP"));
    // Unpacked copies go into a folder whose name starts with Kiv, under the system temporary
    // folder.
    EXPECT_TRUE(unpacked.startsWith(systemTemp.path() + QStringLiteral("/Kiv")));
    EXPECT_EQ(QFileInfo(unpacked).fileName(), QStringLiteral("Seiten.tup")) << "named as on disk";
    EXPECT_EQ(Hex(unpacked), packedPlain);
}

TEST_F(FileLoaderTest, ResolveUnpacksACompressedFileOnce)
{
    TKivFileLoader loader(Sandbox(QStringLiteral("Kurs")));
    const QString name = QStringLiteral("Kurs\\Seiten.tup");
    // A compressed file resolves to a temporary copy, not to the name it was asked for.
    const QString first = loader.Resolve(name);
    ASSERT_NE(first, name);
    EXPECT_EQ(Hex(first), packedPlain);

    // Mark the copy and remove the original: a second fetch would fail or undo the mark.
    ASSERT_TRUE(kivtest::writeAll(first, "mark"));
    ASSERT_TRUE(QFile::remove(Sandbox(QStringLiteral("Kurs/Seiten.tup"))));
    EXPECT_EQ(loader.Resolve(name), first);
    EXPECT_EQ(loader.Resolve(QStringLiteral("KURS\\SEITEN.TUP")), first) << "the cache ignores case";
    EXPECT_EQ(loader.Resolve(first), first) << "a name in the temporary folder stays";
    EXPECT_EQ(kivtest::readAll(first), "mark");

    // Without the cache the file is fetched again.
    ASSERT_TRUE(QFile::copy(TuclFixture("multi.tucl"), Sandbox(QStringLiteral("Kurs/Seiten.tup"))));
    // With the cache turned off, the file is fetched again into the same temporary name, and the
    // mark is overwritten.
    EXPECT_EQ(loader.Resolve(name, false), first);
    EXPECT_EQ(Hex(first), packedPlain);
}

TEST_F(FileLoaderTest, TemporaryFolderIsPrivateAndGoesWithTheLoader)
{
    QString folder;
    {
        // The loader lives only inside this block, so its folder must be gone after it.
        TKivFileLoader loader(Sandbox());
        folder = TempFolderOf(loader);
        // The folder is made once and then reused.
        EXPECT_EQ(TempFolderOf(loader), folder);
        EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
        EXPECT_TRUE(QFileInfo(folder).fileName().isEmpty());
        EXPECT_TRUE(QFileInfo(folder.chopped(1)).fileName().startsWith(QLatin1String("Kiv")));
        // Only the owner may read, write or enter the folder; group and others get nothing.
        EXPECT_EQ(QFileInfo(folder.chopped(1)).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                      QFile::ExeUser);
        // A subfolder with a file in it checks that removal takes the whole tree.
        QDir(folder).mkpath(QStringLiteral("sub"));
        ASSERT_TRUE(kivtest::writeAll(folder + QStringLiteral("sub/x.txt"), "x"));

        TKivFileLoader other(Sandbox());
        EXPECT_NE(TempFolderOf(other), folder) << "each loader has a folder of its own";
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(TempEntries().isEmpty());
}

TEST_F(FileLoaderTest, TemporaryFolderThatCannotBeMade)
{
    const QString missing = Sandbox(QStringLiteral("gibt-es-nicht"));
    // TMPDIR names a folder that does not exist, so making the temporary folder fails.
    qputenv("TMPDIR", missing.toUtf8());
    TKivFileLoader loader(Sandbox());
    try {
        TempFolderOf(loader);
        ADD_FAILURE() << "no error";
    } catch (const EKivLoadError &e) {
        // The message shows the template under the missing folder.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Temporäres Verzeichnis \"%1/KivXXXXXX/\" konnte nicht erstellt werden!").arg(missing));
    }
    // A compressed file needs the temporary folder, so fetching it throws too.
    EXPECT_THROW(loader.Fetch(Sandbox(QStringLiteral("Kurs/Seiten.tup"))), EKivLoadError);
}

TEST_F(FileLoaderTest, TempNamesStayInsideTheFolder)
{
    TKivFileLoader loader(Sandbox());
    const QString folder = TempFolderOf(loader);
    // Only the part after the last \, / or : is used. Names with no usable file part (empty,
    // ending in a separator, . or ..) become tmp.tmp. Names that differ only in case share one
    // file, spelled as the first one made.
    const struct {
        const char *name, *file;
    } cases[] = {
        {"Seite.tup", "Seite.tup"},
        {"C:\\Kurs\\Bilder\\Start.gif", "Start.gif"},
        {"http://server/kurs/Bild.jpg", "Bild.jpg"},
        {"C:Datei.txt", "Datei.txt"},
        {"SEITE.TUP", "Seite.tup"}, // one file for names that differ in case only
        {"Ordner\\", "tmp.tmp"},
        {"", "tmp.tmp"},
        {"..", "tmp.tmp"},
        {"x\\..", "tmp.tmp"},
        {".", "tmp.tmp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TempNameFor(loader, QString::fromUtf8(c.name)), folder + QString::fromUtf8(c.file)) << c.name;
}

TEST_F(FileLoaderTest, BaseFolderGetsItsSeparator)
{
    // Backslashes become slashes, and one trailing slash is added unless it is already there; URLs
    // keep their form, and an empty folder stays empty.
    const struct {
        const char *given, *stored;
    } cases[] = {
        {"C:\\Kurs", "C:/Kurs/"},
        {"C:\\Kurs\\", "C:/Kurs/"},
        {"/home/k/Kurs", "/home/k/Kurs/"},
        {"http://server/kurs", "http://server/kurs/"},
        {"http://server/kurs/", "http://server/kurs/"},
        {"", ""},
    };
    // One loader is reused; each SetBaseFolder replaces the stored folder.
    TKivFileLoader loader(QString{});
    for (const auto &c : cases) {
        loader.SetBaseFolder(QString::fromUtf8(c.given));
        EXPECT_EQ(loader.BaseFolder(), QString::fromUtf8(c.stored)) << c.given;
    }
}
