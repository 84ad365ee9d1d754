/*
 * Tests file and folder helpers against a temporary home. ExpandFolder replaces placeholders and
 * environment variables, turns backslashes into slashes, adds a trailing slash and creates the
 * folder, falling back to PlayerFolder when it fails. Also covered are TempFolder, TempFileName,
 * the writability probe, DeleteFolderTree staying inside its tree across links, text read and
 * write in a single-byte code page, and ReadRegistryString answering Shell Folders values from the
 * isolated home.
 */
#include "common/StartState.h"
#include "common/TTools.h"

#include "support/IsolatedEnvironment.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

QStringList filesIn(const QString &folder)
{
    // Hidden and system entries are included, so a leftover probe or a .hidden file would be seen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

class ExpandFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fallback that ExpandFolder returns on failure.
        PlayerFolder = FHome.Home() + "/player/";
    }
    void TearDown() override { PlayerFolder.clear(); }

    QString home() const { return FHome.Home(); }

    kivtest::IsolatedHome FHome;
    // KIVMAKERUSERPATH is unset for each test, so %AUTO% resolves to the documents folder.
    kivtest::ScopedEnv FUserPath{"KIVMAKERUSERPATH", std::nullopt};
};

TEST_F(ExpandFolderTest, PlaceholdersAndEnvironment)
{
    kivtest::ScopedEnv var("KIVTEST_FOLDER", (home() + "/env").toLocal8Bit());
    const QString appData = ReadRegistryString(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData");
    ASSERT_FALSE(appData.isEmpty());

    // Results use slashes and end in a slash. Placeholder names ignore case. An unknown name stays
    // as written, and a lone percent sign, as in 100%, does not stop the variable after it from
    // being expanded.
    const struct {
        QString text, expected;
    } cases[] = {
        {"%PERSONALDATA%\\KivMaker3", home() + "/Documents/KivMaker3/"},
        {"%personaldata%/a\\b", home() + "/Documents/a/b/"},
        {"%PROFILEAPPDATA%\\Kiv", appData + "/Kiv/"},
        {"%AUTO%\\KivMaker3", home() + "/Documents/KivMaker3/"}, // KIVMAKERUSERPATH unset
        {"%TEMP%daten", TempFolder() + "daten/"},
        {"%KIVTEST_FOLDER%\\x", home() + "/env/x/"},
        {"%kivtest_folder%\\y", home() + "/env/y/"},          // names ignore case, as on Windows
        {home() + "/%KIVTEST_UNSET%/z", home() + "/%KIVTEST_UNSET%/z/"}, // unknown names stay
        {home() + "/100%/%KIVTEST_FOLDER%", home() + "/100%" + home() + "/env/"},
    };
    for (const auto &c : cases) {
        QString folder;
        EXPECT_TRUE(ExpandFolder(folder, c.text)) << qPrintable(c.text);
        EXPECT_EQ(folder, c.expected) << qPrintable(c.text);
        // Each expanded folder must also exist afterwards.
        EXPECT_TRUE(QFileInfo(folder).isDir()) << qPrintable(folder);
    }
}

TEST_F(ExpandFolderTest, AutoTakesTheUserPathWhenSet)
{
    {
        kivtest::ScopedEnv user("KIVMAKERUSERPATH", (home() + "/user").toLocal8Bit());
        QString folder;
        EXPECT_TRUE(ExpandFolder(folder, "%AUTO%\\KivMaker3"));
        EXPECT_EQ(folder, home() + "/user/KivMaker3/");
    }
    {
        // A value that still holds a placeholder is not used.
        kivtest::ScopedEnv user("KIVMAKERUSERPATH", "%KIVTEST_UNSET%/user");
        QString folder;
        EXPECT_TRUE(ExpandFolder(folder, "%AUTO%\\KivMaker3"));
        EXPECT_EQ(folder, home() + "/Documents/KivMaker3/");
    }
}

TEST_F(ExpandFolderTest, EmptyTextUsesTheCurrentValue)
{
    QString folder = home() + "\\given";
    EXPECT_TRUE(ExpandFolder(folder, ""));
    // An empty text keeps the current value, only converting slashes and adding the trailing one.
    EXPECT_EQ(folder, home() + "/given/");

    folder.clear();
    // Both empty: false, and folder becomes PlayerFolder.
    EXPECT_FALSE(ExpandFolder(folder, ""));
    EXPECT_EQ(folder, PlayerFolder);
}

TEST_F(ExpandFolderTest, FolderThatCannotBeCreatedFallsBackToThePlayerFolder)
{
    // A file where the documents folder should be: nothing can be created below it.
    ASSERT_TRUE(kivtest::writeAll(home() + "/Documents", "not a folder"));
    QString folder = "unchanged";
    EXPECT_FALSE(ExpandFolder(folder, "%PERSONALDATA%\\KivMaker3"));
    // On failure folder is replaced by PlayerFolder, not kept.
    EXPECT_EQ(folder, PlayerFolder);
}

TEST(FileHelpers, TempFolderIsPrivateAndStable)
{
    const QString folder = TempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(TempFolder(), folder);
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    // Neither group nor others may read or write the folder.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST(FileHelpers, TempFileNameCreatesUniqueFiles)
{
    QTemporaryDir dir;
    // A trailing backslash or none both name the same folder.
    const QString first = TempFileName("url", dir.path() + "\\");
    const QString second = TempFileName("url", dir.path());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(FilePart(first).startsWith("url"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(first).isFile());
    // Each name is reserved by creating an empty file.
    EXPECT_EQ(QFileInfo(first).size(), 0);

    const QString inTemp = TempFileName("Kiv");
    EXPECT_TRUE(inTemp.startsWith(TempFolder())) << qPrintable(inTemp);
    QFile::remove(inTemp);

    // A folder that does not exist gives an empty name.
    EXPECT_EQ(TempFileName("x", dir.path() + "/missing"), "");
}

TEST(FileHelpers, IsFolderWritable)
{
    QTemporaryDir dir;
    EXPECT_TRUE(IsFolderWritable(dir.path()));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()); // the probe is removed again
    EXPECT_FALSE(IsFolderWritable(dir.path() + "/missing"));
    ASSERT_TRUE(kivtest::writeAll(dir.path() + "/file", "x"));
    // A file is not a writable folder.
    EXPECT_FALSE(IsFolderWritable(dir.path() + "/file"));
}

TEST(FileHelpers, DeleteFolderTreeNeverLeavesTheTree)
{
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(tree + "/sub/deeper"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(kivtest::writeAll(outside + "/keep.txt", "keep"));
    ASSERT_TRUE(kivtest::writeAll(tree + "/a.txt", "a"));
    ASSERT_TRUE(kivtest::writeAll(tree + "/.hidden", "h"));
    ASSERT_TRUE(kivtest::writeAll(tree + "/sub/deeper/b.txt", "b"));
    // Links to a folder and a file outside the tree.
    ASSERT_TRUE(QFile::link(outside, tree + "/sub/link"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", tree + "/filelink"));

    // With false the folders stay but are emptied. Files, hidden files and both links go, and the
    // links are removed without following them, so keep.txt survives.
    EXPECT_TRUE(DeleteFolderTree(tree, false));
    EXPECT_EQ(filesIn(tree), QStringList({"sub"}));
    EXPECT_EQ(filesIn(tree + "/sub"), QStringList({"deeper"}));
    EXPECT_TRUE(filesIn(tree + "/sub/deeper").isEmpty());
    EXPECT_EQ(filesIn(outside), QStringList({"keep.txt"}));

    ASSERT_TRUE(kivtest::writeAll(tree + "/sub/c.txt", "c"));
    // With true the root goes too; a trailing backslash is accepted.
    EXPECT_TRUE(DeleteFolderTree(tree + "\\", true));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(filesIn(outside), QStringList({"keep.txt"}));

    // A missing tree, an empty path and a file all give false, and the file is kept.
    EXPECT_FALSE(DeleteFolderTree(tree, true));
    EXPECT_FALSE(DeleteFolderTree("", false));
    EXPECT_FALSE(DeleteFolderTree(outside + "/keep.txt", false));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
}

TEST(FileHelpers, ReadAndWriteFileText)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "\\text.txt";

    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    ASSERT_TRUE(WriteFileData(name, everyByte));
    const QString text = ReadFileText(name);
    EXPECT_EQ(text.size(), 256);
    // Each byte reads as one character, and 0x80 gives U+20AC, so the text is not read as UTF-8.
    EXPECT_EQ(text[0x80], QChar(0x20AC));

    ASSERT_TRUE(WriteFileText(name, text.left(10)));
    EXPECT_EQ(ReadFileData(name), everyByte.left(10)); // replaced, not overwritten in place
    ASSERT_TRUE(WriteFileText(name, QString::fromUtf8("Größe\r\n")));
    // The same file reached with a slash. The text is written back one byte per character with the
    // CR LF kept.
    EXPECT_EQ(kivtest::readAll(dir.path() + "/text.txt"), QByteArray("Gr\xF6\xDF" "e\r\n"));
    // No temporary or backup file is left next to it.
    EXPECT_EQ(filesIn(dir.path()), QStringList({"text.txt"}));

    EXPECT_EQ(ReadFileText(dir.path() + "/missing.txt"), "");
    EXPECT_EQ(ReadFileText(""), "");
    EXPECT_FALSE(WriteFileText(dir.path() + "/missing/x.txt", "x"));
    EXPECT_FALSE(WriteFileText(dir.path(), "x")); // a folder is not replaced
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(FileHelpers, ReadRegistryStringKnowsFourRoots)
{
    kivtest::IsolatedHome home;
    const QString shellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // Only the full root names are recognized, in any case. Of these, only the current user's key
    // answers here, and the abbreviation gets no answer.
    const struct {
        QString key;
        bool found;
    } cases[] = {
        {"HKEY_CURRENT_USER" + shellFolders, true},
        {"hkey_current_user" + shellFolders, true},
        {"HKCU" + shellFolders, false},
        {"HKEY_CURRENT_CONFIG" + shellFolders, false},
        {"HKEY_LOCAL_MACHINE" + shellFolders, false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadRegistryString(c.key, "Personal"), c.found ? home.Home() + "/Documents" : QString())
            << qPrintable(c.key);
}

} // namespace
