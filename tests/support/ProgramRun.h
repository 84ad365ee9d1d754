#pragma once
// Runs one of the built programs as a user would: offscreen, with the folder as home and
// working folder, and what it printed.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// With KIV_KEEP_PROJECTS naming a folder, every project a test hands to the player is copied
// there as it is at that moment (a folder per run, with a line naming the project file), so
// that the random learner (tools/soak.py) can play the projects the tests write.
inline void keepPlayedProject(const QString &Program, const QStringList &Args, const QString &Folder)
{
    const QString keep = qEnvironmentVariable("KIV_KEEP_PROJECTS");
    if (keep.isEmpty() || !Program.endsWith(QLatin1String("kivplayer")) || Args.isEmpty())
        return;
    const QFileInfo project(QDir(Folder), Args.first());
    if (!project.isFile() || project.absolutePath() != QDir(Folder).absolutePath())
        return;
    static int count = 0;
    const QString target = QStringLiteral("%1/%2-%3").arg(keep).arg(QCoreApplication::applicationPid()).arg(++count);
    copyFolder(Folder, target);
    QFile list(target + QStringLiteral("/soak-project.txt"));
    if (list.open(QIODevice::WriteOnly))
        list.write(project.fileName().toUtf8() + '\n');
}

// Starts the program offscreen with the folder as home and working folder.
inline void startProgram(QProcess &p, const QString &Program, const QStringList &Args, const QString &Folder)
{
    keepPlayedProject(Program, Args, Folder);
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
