#pragma once
// Saving bytes to a path without ever leaving a half-written file or destroying what stands
// at the name.
//
// A regular file (or a name where nothing stands yet) is written under a temporary name in the
// same folder and renamed over it, so that it is either whole or untouched; an existing file
// keeps its permissions. A symbolic link is followed and the file it names is saved that way;
// the link stays. A device, a pipe or another special file is written to directly: there is no
// file to replace, and renaming over it would put a regular file where the device was.
#include <QByteArray>
#include <QString>

namespace kiv {

enum class TSaveSync {
    WaitForDisk, // the data is on the disk before the rename: what the user keeps
    NoWait,      // throw-away copies: a crash may lose them, never leave them half-written
};

// False when the bytes could not be saved; Reason (when given) then says why.
bool SaveFileBytes(const QString &FileName, const QByteArray &Data, QString *Reason = nullptr,
                   TSaveSync Sync = TSaveSync::WaitForDisk);

} // namespace kiv
