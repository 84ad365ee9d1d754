/*
 * Builds the subcommands' German failure texts and exit statuses. Fail prints a text and gives
 * status 1. LoadFile prints nothing, so its caller chooses the message, while SaveFile adds
 * WriteFileData's reason in parentheses.
 */
#include "ToolFiles.h"

#include "KivToolCommand.h"

#include "common/TTools.h"

#include <QFile>

namespace kivtool {

QString MissingFile(const QString &name)
{
    return QStringLiteral("Datei \"%1\" nicht gefunden!").arg(name);
}

QString NotDecompressed(const QString &name)
{
    return QStringLiteral("Datei \"%1\" konnte nicht dekomprimiert werden!").arg(name);
}

QString NotWritten(const QString &name)
{
    return QStringLiteral("Datei \"%1\" konnte nicht geschrieben werden!").arg(name);
}

int Fail(const QString &message)
{
    err(message + QLatin1Char('\n'));
    return 1;
}

// For path a.tup and message "bad header" this prints "kivtool: a.tup: bad header". A message that
// already contains a.tup is printed unchanged.
int FailReading(const QString &path, const QString &message)
{
    // A reader's message says what is wrong, not where: a run over many files must say which.
    return Fail(message.contains(path) ? message : QStringLiteral("kivtool: %1: %2").arg(path, message));
}

bool LoadFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return true;
}

int SaveFile(const QString &path, const QByteArray &data)
{
    QString reason;
    if (kiv::WriteFileData(path, data, &reason))
        return 0;
    return Fail(QStringLiteral("%1 (%2)").arg(NotWritten(path), reason));
}

} // namespace kivtool
