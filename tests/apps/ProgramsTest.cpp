#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct PlainRun {
    int exitCode;
    QString out;
};

PlainRun runPlain(const QString &program, const QStringList &args,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

TEST(Programs, VersionAndHelp)
{
    EXPECT_TRUE(runPlain(QStringLiteral(KIVPLAYER_EXE), {QStringLiteral("--version")}).out.startsWith(QLatin1String("kivplayer ")));
    EXPECT_TRUE(runPlain(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("--version")}).out.startsWith(QLatin1String("kivtool ")));
    const PlainRun helpRun = runPlain(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("--help")});
    EXPECT_EQ(helpRun.exitCode, 0);
    EXPECT_TRUE(helpRun.out.contains(QLatin1String("usage: kivtool")));
    EXPECT_EQ(runPlain(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("no-such-command")}).exitCode, 2);
    // A missing command is an error: the usage goes to the error output.
    const PlainRun bare = runPlain(QStringLiteral(KIVTOOL_EXE), {});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.out.isEmpty()) << qPrintable(bare.out);
}

// Where no display exists (a server, a terminal over ssh) the player still answers --help and
// --version instead of aborting for want of a screen.
TEST(Programs, PlayerAnswersHelpAndVersionWithoutADisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const PlainRun help = runPlain(QStringLiteral(KIVPLAYER_EXE), {QStringLiteral("--help")}, env);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QLatin1String("usage: kivplayer"))) << qPrintable(help.out);
    const PlainRun version = runPlain(QStringLiteral(KIVPLAYER_EXE), {QStringLiteral("--version")}, env);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QLatin1String("kivplayer ")));
}
