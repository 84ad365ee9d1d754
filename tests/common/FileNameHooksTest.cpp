/*
 * Tests the project file-name hooks against a temporary project folder: storing names relative to
 * a base, releasing them, resolving stored names through a loader, and installing the global
 * hooks. SetUp creates project/pics and points ProjectFolder at it, so calls given an empty base
 * work against that folder. TearDown resets ProjectFolder, UrlMode and the hooks, so no test
 * inherits another's global state.
 */
#include "common/FileNameHooks.h"
#include "common/StartState.h"

#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

class FileNameHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The folders must exist on disk, because names are expanded against a folder that can be
        // entered.
        QDir(FDir.path()).mkpath("project/pics");
        // The trailing "/" lets relative names such as "pics/b.png" be appended directly.
        FBase = FDir.path() + "/project/";
        ProjectFolder = FBase;
    }
    void TearDown() override
    {
        ProjectFolder.clear();
        UrlMode = false;
        RemoveFileNameHooks();
    }

    QTemporaryDir FDir;
    QString FBase;
};

TEST_F(FileNameHooksTest, StoreKeepsNamesRelativeAndReportsOnlyRealChanges)
{
    QString stored;
    // The first store reports a change because stored starts empty; backslashes come out as "/".
    EXPECT_TRUE(ProjectStoreFileName("pics\\a.bmp", stored, QString()));
    EXPECT_EQ(stored, "pics/a.bmp");
    // The same file in another spelling changes nothing.
    EXPECT_FALSE(ProjectStoreFileName("PICS/A.BMP", stored, FBase));
    // The ".." segment collapses to the same file, so nothing changes.
    EXPECT_FALSE(ProjectStoreFileName(FBase + "pics/../pics/a.bmp", stored, FBase));
    EXPECT_EQ(stored, "pics/a.bmp");

    // Absolute names below or beside the base become relative to it.
    EXPECT_TRUE(ProjectStoreFileName(FBase + "pics/b.png", stored, FBase));
    EXPECT_EQ(stored, "pics/b.png");
    // A file beside the base, not below it, gets a "../" prefix.
    EXPECT_TRUE(ProjectStoreFileName(FDir.path() + "/other/c.gif", stored, FBase));
    EXPECT_EQ(stored, "../other/c.gif");
    // Against another base.
    EXPECT_TRUE(ProjectStoreFileName(FBase + "pics/b.png", stored, FBase + "pics"));
    EXPECT_EQ(stored, "b.png");

    // Clearing a name counts as a change once; the second empty store below finds nothing to
    // change.
    EXPECT_TRUE(ProjectStoreFileName(QString(), stored, FBase));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(ProjectStoreFileName(QString(), stored, FBase));

    stored = "x.bmp";
    // Release empties the stored name.
    ProjectReleaseFileName(stored, FBase);
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(FileNameHooksTest, ResolveExpandsLocalNamesAndAsksTheLoader)
{
    QStringList asked;
    // Records every name that reaches the loader and returns a fake path built from its last
    // segment.
    const auto fetch = [&](const QString &name) {
        asked << name;
        return "/fetched/" + name.section('/', -1);
    };
    EXPECT_EQ(ProjectResolveFileName("pics\\a.bmp", QString(), fetch), "/fetched/a.bmp");
    EXPECT_EQ(ProjectResolveFileName("a.bmp", FBase + "pics/", fetch), "/fetched/a.bmp");
    EXPECT_EQ(ProjectResolveFileName("http://host/x/a.bmp", QString(), fetch), "/fetched/a.bmp");
    UrlMode = true;
    EXPECT_EQ(ProjectResolveFileName("pics/a.bmp", QString(), fetch), "/fetched/a.bmp");
    // Local names reach the loader expanded to absolute paths, while URLs, and relative names in
    // UrlMode, reach it unchanged.
    EXPECT_EQ(asked, QStringList({FBase + "pics/a.bmp", FBase + "pics/a.bmp", "http://host/x/a.bmp", "pics/a.bmp"}));

    UrlMode = false;
    // Without a loader, the expanded local path is returned.
    EXPECT_EQ(ProjectResolveFileName("pics/a.bmp", QString(), nullptr), FBase + "pics/a.bmp");
    EXPECT_TRUE(ProjectResolveFileName(QString(), QString(), fetch).isEmpty());
}

TEST_F(FileNameHooksTest, InstalledOnlyWhenThePlayerSaysSo)
{
    EXPECT_FALSE(StoreFileName);
    EXPECT_FALSE(ResolveFileName);
    EXPECT_FALSE(ReleaseFileName);
    InstallFileNameHooks([](const QString &name) { return name + ".local"; });
    ASSERT_TRUE(StoreFileName && ResolveFileName && ReleaseFileName);
    // The installed resolver expands "a.bmp" against the project folder and then passes it through
    // the given loader, which appends ".local".
    EXPECT_EQ(ResolveFileName("a.bmp", QString()), FBase + "a.bmp.local");
    RemoveFileNameHooks();
    EXPECT_FALSE(ResolveFileName);
}

} // namespace
