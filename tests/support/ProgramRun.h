#pragma once
// Runs one of the built programs as a user would: offscreen, with the folder as home and
// working folder, and what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kivtest {

struct ProgramRun
{
    int ExitCode = -1;
    // Standard output followed by the error output.
    QString Out;
};

// Starts the program offscreen with the folder as home and working folder.
inline void startProgram(QProcess &p, const QString &Program, const QStringList &Args, const QString &Folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", Folder); // keeps the user-data folder and settings out of the real home
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(Folder);
    p.start(Program, Args);
}

inline ProgramRun runProgram(const QString &Program, const QStringList &Args, const QString &Folder)
{
    QProcess p;
    startProgram(p, Program, Args, Folder);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

} // namespace kivtest
