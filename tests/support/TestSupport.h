#pragma once
// Small helpers shared by the test executables.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "QtPrinters.h"

namespace kivtest {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace kivtest
