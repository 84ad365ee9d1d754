#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode;
    QString out;
};

ProgramRun runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

TEST(Programs, VersionAndHelp)
{
    EXPECT_TRUE(runProgram(QStringLiteral(KIVPLAYER_EXE), {QStringLiteral("--version")}).out.startsWith(QLatin1String("kivplayer ")));
    EXPECT_TRUE(runProgram(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("--version")}).out.startsWith(QLatin1String("kivtool ")));
    const ProgramRun helpRun = runProgram(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("--help")});
    EXPECT_EQ(helpRun.exitCode, 0);
    EXPECT_TRUE(helpRun.out.contains(QLatin1String("usage: kivtool")));
    EXPECT_EQ(runProgram(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("no-such-command")}).exitCode, 2);
}
