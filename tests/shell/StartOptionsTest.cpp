/*
 * Tests how the player turns its arguments into a TKivCommandLine, how a start options file (.tpp)
 * fills TKivStartOptions together with the user-data path and debug level, and how hand-over
 * commands are parsed and produced. ParseCommandLine takes the argument list and the player
 * folder; that folder is used for relative project names that are not found in the current folder.
 * ReadStartOptions takes a resolver that gives a local file for a URL, a URL-mode flag, and the
 * values it may change. The tests that read files work in temporary folders.
 */
#include "shell/StartOptions.h"
#include "common/TTools.h"

#include "support/IsolatedEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

const QString Player = QStringLiteral("/opt/kiv/");

TKivCommandLine parse(const QStringList &args)
{
    return ParseCommandLine(args, Player);
}

} // namespace

TEST(CommandLineTest, ProjectWindowModeAndSwitches)
{
    // The second argument counts as the window mode when it does not start with a slash;
    // "/startpage" takes the following argument as its value.
    TKivCommandLine line = parse({"/data/a.tpp", "2", "/startpage", "Seite 3", "/INTERN"});
    EXPECT_EQ(line.Options.ProjectFile, "/data/a.tpp");
    EXPECT_EQ(line.Options.WinMode, 2);
    EXPECT_TRUE(line.WinModeGiven);
    EXPECT_EQ(line.Options.StartPage, "Seite 3");
    EXPECT_TRUE(line.Intern);

    // Without a window mode the switches start at the second argument.
    line = parse({"/data/a.tpp", "/startpage", "Start", "/startpagekey", "K1"});
    EXPECT_EQ(line.Options.WinMode, 0);
    EXPECT_FALSE(line.WinModeGiven);
    EXPECT_EQ(line.Options.StartPage, "Start");
    EXPECT_EQ(line.Options.StartPageKey, "K1");

    // A window mode that is no number counts as 0.
    line = parse({"/data/a.tpj", "x"});
    EXPECT_TRUE(line.WinModeGiven);
    EXPECT_EQ(line.Options.WinMode, 0);
}

TEST(CommandLineTest, HostSwitches)
{
    // A first argument beginning with "/preview:" is a switch, not a project.
    TKivCommandLine line = parse({"/preview:77", "/tmp/values.ini", "/plugin:12", "/x/start.tpp"});
    EXPECT_TRUE(line.Options.ProjectFile.isEmpty());
    EXPECT_EQ(line.PreviewHost, 77u);
    EXPECT_EQ(line.PreviewFile, "/tmp/values.ini");
    EXPECT_EQ(line.PlugInHost, 12u);
    EXPECT_EQ(line.PlugInStartFile, "/x/start.tpp");

    // Not a number after "/plugin:": handle 0, no host.
    line = parse({"/data/p.tpj", "/Plugin:abc", "s.tpp"});
    EXPECT_TRUE(line.PlugInSwitch);
    EXPECT_EQ(line.PlugInHost, 0u);
    EXPECT_EQ(line.PlugInStartFile, "s.tpp");

    // The batch screenshot run: project, preview host 0 and the values file.
    line = parse({"/data/p.tpj", "/preview:0", "Batch.ini"});
    EXPECT_EQ(line.Options.ProjectFile, "/data/p.tpj");
    // Host 0 is a valid preview value here, so PreviewSwitch, not the host number, tells that
    // preview mode was asked for.
    EXPECT_TRUE(line.PreviewSwitch);
    EXPECT_EQ(line.PreviewHost, 0u);
    EXPECT_EQ(line.PreviewFile, "Batch.ini");

    // A switch at the end without its value.
    line = parse({"/data/p.tpj", "/startpage"});
    // No argument follows the switch, so the start page stays empty and parsing does not fail.
    EXPECT_TRUE(line.Options.StartPage.isEmpty());
}

TEST(CommandLineTest, RelativeProjectNames)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    // Relative names are resolved against the current folder, so the test switches to the
    // temporary folder and switches back at the end.
    QDir::setCurrent(dir.path());
    kivtest::writeAll(dir.path() + "/here.tpj", "x");
    EXPECT_EQ(parse({"here.tpj"}).Options.ProjectFile, dir.path() + "/here.tpj");
    // The file does not exist in the current folder, so the name is resolved against the player
    // folder and its backslash becomes a slash.
    EXPECT_EQ(parse({"sub\\missing.tpj"}).Options.ProjectFile, "/opt/kiv/sub/missing.tpj");
    // URLs are passed on unchanged.
    EXPECT_EQ(parse({"http://srv/a/p.tpj"}).Options.ProjectFile, "http://srv/a/p.tpj");
    QDir::setCurrent(old);
}

TEST(StartOptionsFileTest, ReadsKeys)
{
    kivtest::IsolatedHome home;
    QTemporaryDir dir;
    const QString tpp = dir.path() + "/Kurs.TPP";
    kivtest::writeAll(tpp, "[Startoptions]\r\nFile=daten\\Kurs.tpj\r\nPage=Seite 2\r\nWinMode=2\r\nWinPos=1\r\n"
                           "WinOnTop=1\r\nOneInstance=1\r\n[Project]\r\nTitle=Mein Kurs\r\n"
                           "[Player]\r\nVersion=3.1\r\n[Options]\r\nUserDataPath=" + (dir.path() + "/ud").toUtf8() +
                           "\r\nDebugLog=zwei\r\n");
    QDir(dir.path()).mkdir("daten");
    ASSERT_TRUE(IsStartOptionsFile(tpp));

    TKivStartOptions options;
    QString userData = "/old/";
    int debugLevel = 0;
    ASSERT_TRUE(ReadStartOptions(tpp, {}, false, options, userData, debugLevel));
    EXPECT_EQ(options.ProjectFile, dir.path() + "/daten/Kurs.tpj");
    EXPECT_EQ(options.StartPage, "Seite 2");
    EXPECT_EQ(options.Title, "Mein Kurs");
    EXPECT_EQ(options.WinMode, 2);
    EXPECT_EQ(options.WinPos, 1);
    EXPECT_TRUE(options.OnTop);
    EXPECT_TRUE(options.OneInstance);
    EXPECT_EQ(userData, dir.path() + "/ud/");
    EXPECT_EQ(debugLevel, 1); // not a number counts as 1

    // "Page" does not override a start page from the command line; no "DebugLog" keeps the level.
    kivtest::writeAll(tpp, "[Startoptions]\r\nPage=P\r\n");
    TKivStartOptions given;
    given.StartPage = "Vom Aufruf";
    debugLevel = 3;
    ASSERT_TRUE(ReadStartOptions(tpp, {}, false, given, userData, debugLevel));
    EXPECT_EQ(given.StartPage, "Vom Aufruf");
    EXPECT_EQ(debugLevel, 3);

    // Window keys the file does not have keep what the command line gave.
    given.WinMode = 2;
    given.WinPos = 1;
    given.OnTop = true;
    given.OneInstance = true;
    ASSERT_TRUE(ReadStartOptions(tpp, {}, false, given, userData, debugLevel));
    EXPECT_EQ(given.WinMode, 2);
    EXPECT_EQ(given.WinPos, 1);
    EXPECT_TRUE(given.OnTop);
    EXPECT_TRUE(given.OneInstance);

    // A .tpp file that does not exist gives false.
    EXPECT_FALSE(ReadStartOptions(dir.path() + "/fehlt.tpp", {}, false, given, userData, debugLevel));
}

TEST(StartOptionsFileTest, UrlModeAppendsToTheUrlFolder)
{
    QTemporaryDir dir;
    const QString downloaded = dir.path() + "/dl.tpp";
    kivtest::writeAll(downloaded, "[Startoptions]\nFile=kurs/p.tpj\n");
    TKivStartOptions options;
    QString userData;
    int level = 0;
    QString asked;
    const auto resolver = [&](const QString &name) {
        asked = name;
        return downloaded;
    };
    // In URL mode the resolver is asked for a local copy of the .tpp URL, and "File" is appended
    // to the URL's folder rather than to the local copy's folder.
    ASSERT_TRUE(ReadStartOptions("http://srv/t/start.tpp", resolver, true, options, userData, level));
    EXPECT_EQ(asked, "http://srv/t/start.tpp");
    EXPECT_EQ(options.ProjectFile, "http://srv/t/kurs/p.tpj");
}

TEST(HandOverTest, CommandsBothWays)
{
    const struct {
        QString text, command, argument;
    } cases[] = {
        {"GOTOPAGE Start", "GOTOPAGE", "Start"},
        {"gotopagekey,K7", "GOTOPAGEKEY", "K7"},
        {"GOTOPAGE Seite 3", "GOTOPAGE", "Seite"}, // one word unless quoted
        {"GOTOPAGE \"Seite 3\"", "GOTOPAGE", "Seite 3"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        const THandOverCommand cmd = ParseHandOverCommand(c.text);
        EXPECT_EQ(cmd.Command, c.command) << qPrintable(c.text);
        EXPECT_EQ(cmd.Argument, c.argument) << qPrintable(c.text);
    }

    TKivStartOptions options;
    EXPECT_EQ(HandOverCommandFor(options), "");
    options.StartPage = "Seite 3";
    // A start page containing a space is quoted, so parsing the command gives back the whole page
    // name.
    EXPECT_EQ(ParseHandOverCommand(HandOverCommandFor(options)).Argument, "Seite 3");
    options.StartPageKey = "K";
    // When both a key and a page are set, the key is used and the page is left out.
    EXPECT_EQ(HandOverCommandFor(options), "GOTOPAGEKEY K");
}
