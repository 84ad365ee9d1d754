#include "ToolFiles.h"

#include "KivToolCommand.h"

#include <QSaveFile>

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

bool SaveFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace kivtool
