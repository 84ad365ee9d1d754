// The shared exercise types of old projects: which versions read them, and where the file is
// looked for.
#include "shell/SharedExpertDefinitions.h"

#include "common/StartState.h"
#include "exercises/KivExpertDefs.h"
#include "platform/Registry.h"

#include "support/IsolatedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Each test gets its own IsolatedHome through FHome, so the project and player folders set in
// SetUp lie below a temporary home and files written by one test are gone for the next.
class SharedExpertDefinitions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ProjectFolder and PlayerFolder are globals, so they are saved here and put back in
        // TearDown; without that, later tests would look in this test's deleted folders.
        FOldProject = kiv::ProjectFolder;
        FOldPlayer = kiv::PlayerFolder;
        kiv::ProjectFolder = path(QStringLiteral("kurs/"));
        kiv::PlayerFolder = path(QStringLiteral("player/bin/"));
        QDir().mkpath(kiv::ProjectFolder);
        QDir().mkpath(kiv::PlayerFolder);
        // Empties the global definer so no type left over from an earlier test counts in
        // loadedType().
        ExpertDefiner()->Clear();
    }
    void TearDown() override
    {
        kiv::ProjectFolder = FOldProject;
        kiv::PlayerFolder = FOldPlayer;
        kiv::UrlMode = false;
        // TearDown also resets UrlMode, which the second test switches on, so the following tests
        // start outside URL mode.
        ExpertDefiner()->Clear();
    }
    QString path(const QString &rel) const { return FHome.Home() + QStringLiteral("/") + rel; }
    // A definitions file whose one exercise type is named after the place it lies in.
    void writeDefinitions(const QString &folder, const QByteArray &typeName)
    {
        QDir().mkpath(path(folder));
        ASSERT_TRUE(kivtest::writeAll(path(folder) + QStringLiteral("/TestExpert.txd"), "[" + typeName + "]\r\nFrage=FormatText\r\n"));
    }
    // Gives an empty string unless exactly one type was loaded, so a load that read two files, or
    // none, fails the comparison as well.
    QString loadedType() const { return ExpertDefiner()->Count() == 1 ? ExpertDefiner()->Items(0)->Name() : QString(); }

    kivtest::IsolatedHome FHome;
    QString FOldProject, FOldPlayer;
};

TEST_F(SharedExpertDefinitions, OnlyProjectsUpToTheLastSharedVersionReadThem)
{
    writeDefinitions(QStringLiteral("kurs"), "Projekt");
    struct Case
    {
        const char *version;
        bool loads;
    } cases[] = {{"03.00.13.01", true}, {"03.00.12.99", true}, {"", true},
                 {"03.00.13.02", false}, {"03.01", false}, {"3.0", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        ExpertDefiner()->Clear();
        EXPECT_EQ(kiv::LoadSharedExpertDefinitions(QString::fromLatin1(c.version)), c.loads);
        EXPECT_EQ(loadedType(), c.loads ? QStringLiteral("Projekt") : QString());
    }
}

TEST_F(SharedExpertDefinitions, ProjectFolderThenAuthoringSystemFolderThenAboveThePlayer)
{
    const QString registry = kiv::RegistryFileName();
    QDir().mkpath(QFileInfo(registry).path());
    // The registry entry names the open command of the authoring program as autor/KivMaker, and
    // the test expects definitions from autor/system once that file exists.
    ASSERT_TRUE(kivtest::writeAll(registry, "[HKEY_CLASSES_ROOT\\KivMaker.Document\\shell\\open\\command]\r\n@=\""
                                                + path(QStringLiteral("autor/KivMaker")).toLocal8Bit() + "\" \"%1\"\r\n"));
    // PlayerFolder is player/bin/, so this file lies one folder above the player.
    writeDefinitions(QStringLiteral("player"), "Player");
    EXPECT_TRUE(kiv::LoadSharedExpertDefinitions(QStringLiteral("03.00.10.00")));
    EXPECT_EQ(loadedType(), QStringLiteral("Player"));

    // The player file stays in place, so loading only "Autor" shows that the authoring system
    // folder comes first and only one file is read.
    writeDefinitions(QStringLiteral("autor/system"), "Autor");
    EXPECT_TRUE(kiv::LoadSharedExpertDefinitions(QStringLiteral("03.00.10.00")));
    EXPECT_EQ(loadedType(), QStringLiteral("Autor"));

    writeDefinitions(QStringLiteral("kurs"), "Projekt");
    EXPECT_TRUE(kiv::LoadSharedExpertDefinitions(QStringLiteral("03.00.10.00")));
    EXPECT_EQ(loadedType(), QStringLiteral("Projekt"));

    // A project on a web server looks in its own folder only.
    QFile::remove(path(QStringLiteral("kurs/TestExpert.txd")));
    kiv::UrlMode = true;
    EXPECT_FALSE(kiv::LoadSharedExpertDefinitions(QStringLiteral("03.00.10.00")));
    EXPECT_EQ(ExpertDefiner()->Count(), 0);
}

} // namespace
