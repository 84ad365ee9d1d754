#pragma once
// Small helpers shared by the test executables.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <functional>

#include "QtPrinters.h"

namespace kivtest {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file's text as UTF-8; empty when it cannot be read.
inline QString readText(const QString &path)
{
    return QString::fromUtf8(readAll(path));
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Runs the event loop until Pred holds; false when it still does not after TimeoutMs.
inline bool pumpUntil(const std::function<bool()> &Pred, int TimeoutMs = 30000)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace kivtest
