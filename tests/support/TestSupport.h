#pragma once
// Small helpers shared by the test executables.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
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

// Copies every file below From (hidden ones included) to the same place below To.
inline bool copyFolder(const QString &From, const QString &To)
{
    QDirIterator it(From, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = To + u'/' + QDir(From).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

// The pixels of Area whose colour (alpha left aside) is Colour.
inline int countPixels(const QImage &Image, const QRect &Area, QRgb Colour)
{
    int count = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            count += (Image.pixel(x, y) & 0xFFFFFF) == Colour;
    return count;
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
