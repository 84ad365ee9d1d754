/*
 * Tests the player log. Its file name follows the global PlayerFolder, with a fallback to
 * UserDataPath when the folder cannot be written. Each entry starts with the lines a registered
 * header callback supplies, written before the message with CRLF line ends, and later entries are
 * appended.
 */
#include "shell/PlayerLog.h"
#include "common/StartState.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

TEST(PlayerLogTest, EntriesCarryTheHeaderLines)
{
    QTemporaryDir dir;
    const QString saved = PlayerFolder;
    // PlayerFolder is a global, so it is saved here and restored at the end.
    PlayerFolder = dir.path() + "/";
    SetPlayerLogFileName();
    EXPECT_EQ(PlayerLogFileName(), dir.path() + "/KivPlayer.log");

    SetPlayerLogHeader([](QStringList &lines) {
        lines << ProjectHeaderLine("C:\\Kurs\\Kurs.tpj") << PageHeaderLine("Seite 1");
    });
    WritePlayerLog("Fehler beim Laden");
    WritePlayerLog("Zweiter Fehler");
    SetPlayerLogHeader({});

    const QString text = QString::fromLatin1(kivtest::readAll(PlayerLogFileName()));
    const QStringList lines = text.split("\r\n");
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[1], "KivProject     : C:\\Kurs\\Kurs.tpj");
    EXPECT_EQ(lines[2], "KivPage        : Seite 1");
    EXPECT_EQ(lines[3], "Fehler beim Laden");
    EXPECT_TRUE(text.contains("Zweiter Fehler")); // appended, the first entry kept

    // A program folder that cannot be written sends the log to the user-data folder.
    const QString savedUserData = UserDataPath;
    UserDataPath = dir.path() + "/daten/";
    // /proc/ cannot be written, so the name falls back to UserDataPath.
    PlayerFolder = "/proc/";
    SetPlayerLogFileName();
    EXPECT_EQ(PlayerLogFileName(), dir.path() + "/daten/KivPlayer.log");
    UserDataPath = savedUserData;
    PlayerFolder = saved;
    // An explicit path sets the log name directly, without the folder rules.
    SetPlayerLogFileName(dir.path() + "/elsewhere.log");
}
