/*
 * Tests kiv::LocateFileIgnoringCase. It maps a Windows-style path, with backslashes, any letter
 * case or doubled slashes, onto an existing file and returns the spelling found on disk behind the
 * prefix that was asked. It returns an empty string when no file matches or when the path ends at
 * a folder. Each test works in its own temporary directory, and the relative-name test changes the
 * current directory and then restores it.
 */
#include "platform/FileNames.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileNames, FindsWindowsNamesOnDisk)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("Bilder/Neu"));
    const QString base = root.path() + QLatin1Char('/');
    ASSERT_TRUE(kivtest::writeAll(base + QStringLiteral("Bilder/Neu/Start.GIF"), "gif"));
    ASSERT_TRUE(kivtest::writeAll(base + QStringLiteral("Projekt.tpj"), "tpj"));

    // A .. segment is kept in the result rather than collapsed, as the case for
    // Bilder\..\projekt.tpj shows.
    struct Case {
        const char *asked;
        const char *found; // relative to the root; empty: not found
    } cases[] = {
        {"Projekt.tpj", "Projekt.tpj"},
        {"projekt.TPJ", "Projekt.tpj"},
        {"Bilder\\Neu\\Start.GIF", "Bilder/Neu/Start.GIF"},
        {"bilder\\neu\\start.gif", "Bilder/Neu/Start.GIF"},
        {"BILDER/Neu//start.gif", "Bilder/Neu/Start.GIF"},
        {"Bilder\\..\\projekt.tpj", "Bilder/../Projekt.tpj"},
        {"Bilder\\Neu", ""},            // a folder is no file
        {"Bilder\\Alt\\Start.gif", ""}, // a folder on the way is missing
        {"Projekt.tpj\\x", ""},         // a file on the way
    };
    for (const Case &c : cases) {
        // An empty found field means the lookup must return an empty QString rather than a path.
        const QString expected = *c.found ? base + QString::fromUtf8(c.found) : QString();
        EXPECT_EQ(kiv::LocateFileIgnoringCase(base + QString::fromUtf8(c.asked)), expected) << c.asked;
    }
    EXPECT_EQ(kiv::LocateFileIgnoringCase(QString()), QString());
}

TEST(FileNames, PrefersTheExactNameAndChoosesDeterministically)
{
    QTemporaryDir root;
    const QString base = root.path() + QLatin1Char('/');
    ASSERT_TRUE(kivtest::writeAll(base + QStringLiteral("seite.TUP"), "1"));
    ASSERT_TRUE(kivtest::writeAll(base + QStringLiteral("Seite.tup"), "2"));
    // When two files differ only in case, a name that matches exactly wins. Otherwise the lookup
    // must give the same one of them every time.
    EXPECT_EQ(kiv::LocateFileIgnoringCase(base + QStringLiteral("seite.TUP")), base + QStringLiteral("seite.TUP"));
    EXPECT_EQ(kiv::LocateFileIgnoringCase(base + QStringLiteral("SEITE.TUP")), base + QStringLiteral("Seite.tup"));
}

TEST(FileNames, RelativeNamesStayRelative)
{
    QTemporaryDir root;
    ASSERT_TRUE(kivtest::writeAll(root.path() + QStringLiteral("/Daten.txt"), "x"));
    const QString previous = QDir::currentPath();
    // The current directory is process-wide, so it is set back to the previous one once the checks
    // are done.
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    EXPECT_EQ(kiv::LocateFileIgnoringCase(QStringLiteral("daten.TXT")), QStringLiteral("Daten.txt"));
    EXPECT_EQ(kiv::LocateFileIgnoringCase(QStringLiteral(".\\DATEN.txt")), QStringLiteral("./Daten.txt"));
    QDir::setCurrent(previous);
}
