/*
 * Checks the debug log. LogLine writes a line only when its level is at most DebugLevel, indents
 * it by level and puts the object's name in front. Each run after ResetDebugLog begins with a
 * dated header. SetUp points the player and user data folders into a temporary folder; TearDown
 * clears them and the level and resets the log, so no state reaches other tests.
 */
#include "common/StartState.h"
#include "common/TTools.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

class DebugLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(FDir.path() + "/bin"));
        ASSERT_TRUE(QDir().mkpath(FDir.path() + "/data"));
        PlayerFolder = FDir.path() + "/bin/";
        PlayerFileName = PlayerFolder + "kivplayer";
        UserDataPath = FDir.path() + "/data/";
        ResetDebugLog();
    }
    void TearDown() override
    {
        PlayerFolder.clear();
        PlayerFileName.clear();
        UserDataPath.clear();
        DebugLevel = 0;
        ResetDebugLog();
    }

    QString logText() const { return QString::fromUtf8(kivtest::readAll(FDir.path() + "/bin/kivplayer.log")); }

    // The log without its run headers.
    QStringList logLines() const
    {
        // A header line is a date, a time and 36 dashes. logLines drops these and any empty lines.
        static const QRegularExpression header(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d -{36}$"));
        QStringList lines;
        for (const QString &line : logText().split('\n')) {
            if (!line.isEmpty() && !header.match(line).hasMatch())
                lines.append(line);
        }
        return lines;
    }

    QTemporaryDir FDir;
};

TEST_F(DebugLogTest, WritesOnlyUpToTheDebugLevel)
{
    DebugLevel = 2;
    LogLine(llLoad, nullptr, "LOAD: seite.tup");
    LogLine(llCreate, nullptr, "Create");
    LogLine(llLibraryPaint, nullptr, "UpdateChanges");
    LogLine(llUserProp, nullptr, "SetUserProp x");
    // Only the first two levels pass at 2. The second line gets one blank, so each level above 1
    // adds a blank.
    EXPECT_EQ(logLines(), QStringList({"LOAD: seite.tup", " Create"}));

    DebugLevel = 0;
    // With DebugLevel 0, even level 0 is dropped.
    LogLine(0, nullptr, "off means off");
    EXPECT_EQ(logLines().size(), 2);
}

TEST_F(DebugLogTest, PrefixNamesTheComponent)
{
    DebugLevel = 4;
    QObject named;
    named.setObjectName("Button1");
    QObject withNameProperty;
    withNameProperty.setProperty("Name", "Seite3");
    QObject unnamed;

    LogLine(1, &named, "a");
    LogLine(3, &withNameProperty, "b");
    LogLine(1, &unnamed, "c");
    // The object name comes first, then a Name property, and otherwise the class name. Level 3
    // gives two blanks.
    EXPECT_EQ(logLines(), QStringList({"Button1> a", "  Seite3> b", "QObject> c"}));
}

TEST_F(DebugLogTest, EachRunStartsWithADateHeader)
{
    DebugLevel = 1;
    LogLine(1, nullptr, "first");
    LogLine(1, nullptr, "second");
    ResetDebugLog();
    LogLine(1, nullptr, "next run");

    // Each header has an empty line before and after it, and lines of one run follow without gaps.
    const QRegularExpression shape(QStringLiteral(
        "^\\n\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d -{36}\\n\\nfirst\\nsecond\\n"
        "\\n\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d -{36}\\n\\nnext run\\n$"));
    EXPECT_TRUE(shape.match(logText()).hasMatch()) << qPrintable(logText());
}

TEST_F(DebugLogTest, GoesToTheUserDataFolderWhenThePlayerFolderIsNotWritable)
{
    EXPECT_EQ(DebugLogFileName(), FDir.path() + "/bin/kivplayer.log");

    // A missing player folder counts as not writable, so the log moves to the user data folder.
    PlayerFolder = FDir.path() + "/missing/";
    ResetDebugLog();
    EXPECT_EQ(DebugLogFileName(), UserDataPath + "kivplayer.log");
    DebugLevel = 1;
    LogLine(1, nullptr, "here");
    EXPECT_TRUE(QString::fromUtf8(kivtest::readAll(UserDataPath + "kivplayer.log")).endsWith("\nhere\n"));

    UserDataPath.clear();
    ResetDebugLog();
    // With neither folder there is no file name.
    EXPECT_EQ(DebugLogFileName(), "");
    LogLine(1, nullptr, "nowhere"); // quietly dropped
}

} // namespace
