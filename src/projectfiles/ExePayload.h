#pragma once
// A project appended to a copy of the player's executable:
//
//   the executable, unchanged
//   the directory, at the offset the trailer gives: entries of a signed 32-bit name length,
//     the name (file part only, Windows-1252), a signed 32-bit data length and the file's
//     bytes; ended by an entry named "END" that has no length and no data
//   the trailer, the last 166 bytes: "\x0AKIV3EXERES", the directory offset (32-bit), the
//     project file name (length byte and up to 100 characters), window mode and window
//     position (32-bit, the low byte counts), stay-on-top and one-instance (a byte each) and
//     40 bytes nobody reads
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

inline constexpr int ExeTrailerSize = 166;

struct TKivExeTrailer {
    qint64 DirectoryOffset = 0;
    QString ProjectFile; // relative to the executable's folder
    int WinMode = 0;
    int WinPos = 0;
    bool OnTop = false;
    bool OneInstance = false;
};

struct TKivPayloadEntry {
    QString Name;
    qint64 LengthOffset = 0; // file offset of the entry's data length
    qint64 DataLength = 0;
};

namespace kiv {

// Reads the trailer from the last 166 bytes of `file`. False when the file is shorter or the
// magic differs: then the file carries no project.
bool ReadExeTrailer(QIODevice &file, TKivExeTrailer &trailer);
QByteArray EncodeExeTrailer(const TKivExeTrailer &trailer);

// Walks the directory that starts at the trailer's offset. Every name and data length is
// checked against the bytes before the trailer; a directory that breaks that rule or has no
// "END" entry gives false (with the entries read up to there).
bool ReadPayloadDirectory(QIODevice &file, qint64 directoryOffset, QList<TKivPayloadEntry> &entries);

// Reads an entry's data, checking its length again against the file.
bool ReadPayloadData(QIODevice &file, const TKivPayloadEntry &entry, QByteArray &data);

// Appends a directory holding `files` (stored under their file names) and the trailer to `out`,
// which already holds the executable. Fails with a message in `error` when a file cannot be
// read, a name repeats (without regard to case) or cannot be written in Windows-1252, or a
// length does not fit the format.
bool AppendPayload(QIODevice &out, const QStringList &files, TKivExeTrailer trailer, QString &error);

} // namespace kiv
