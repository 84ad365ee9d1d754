#pragma once
// Runs the built kivtool as a user would and keeps what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

inline ToolRun Kivtool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(KIVTOOL_EXE), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
