#pragma once
// File handling shared by the kivtool subcommands that read and write project files.
#include <QByteArray>
#include <QString>

namespace kivtool {

// The German messages the player shows for the same failures.
QString MissingFile(const QString &name);      // Datei "%s" nicht gefunden!
QString NotDecompressed(const QString &name);  // Datei "%s" konnte nicht dekomprimiert werden!
QString NotWritten(const QString &name);       // Datei "%s" konnte nicht geschrieben werden!

// Prints the message and a line break to standard error; returns exit status 1.
int Fail(const QString &message);

// Fail with a reader's message, prefixed with "kivtool: PATH: " unless it names the file already.
int FailReading(const QString &path, const QString &message);

// Reads a whole file; false when it cannot be read.
bool LoadFile(const QString &path, QByteArray &data);

// Saves the bytes the safe way (kiv::WriteFileData); returns exit status 0, or 1 after saying
// on standard error which file failed and why.
int SaveFile(const QString &path, const QByteArray &data);

} // namespace kivtool
