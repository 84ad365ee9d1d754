/*
 * Reads and writes whole files, printing "kivtool: PATH: reason" on standard error when that
 * fails. Writing goes through QSaveFile, which replaces the target only on commit after every byte
 * was written.
 */
#include "ComponentFiles.h"

#include "KivToolCommand.h"

#include <QFile>
#include <QSaveFile>

namespace kivtool {

bool readFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("kivtool: %1: %2\n").arg(path, file.errorString()));
        return false;
    }
    data = file.readAll();
    return true;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        err(QStringLiteral("kivtool: %1: %2\n").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace kivtool
