#pragma once
// File access shared by the component-stream subcommands.
#include <QByteArray>
#include <QString>

namespace kivtool {

// Reads a whole file; on failure prints the reason and returns false.
bool readFile(const QString &path, QByteArray &data);
// Writes through a temporary file renamed over the target; on failure prints the reason.
bool writeFile(const QString &path, const QByteArray &data);

} // namespace kivtool
