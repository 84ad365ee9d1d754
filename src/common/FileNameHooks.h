#pragma once
// The three hooks through which pictures, frames, HTML texts and documents turn a file name
// they store into a local file they can read. The player installs them when it starts (with
// the project's loader behind ResolveFileName); without them a stored name is kept as given
// and read directly, which is what tools and tests want.
#include <QString>
#include <functional>

namespace kiv {

// Stores newName in storedName for base (empty = ProjectFolder); false, with nothing changed,
// when both name the same file.
using TStoreFileNameHook = std::function<bool(const QString &newName, QString &storedName, const QString &baseFolder)>;
// Gives up a stored name (the object that held it goes away or takes another).
using TReleaseFileNameHook = std::function<void(QString &storedName, const QString &baseFolder)>;
// The local, ready-to-read file for a stored name; base empty = ProjectFolder.
using TResolveFileNameHook = std::function<QString(const QString &name, const QString &baseFolder)>;

// Empty until installed.
extern TStoreFileNameHook StoreFileName;
extern TReleaseFileNameHook ReleaseFileName;
extern TResolveFileNameHook ResolveFileName;

// The player's hooks. Names are expanded against the base folder (ProjectFolder when none is
// given) and compared without regard to case, as on Windows; a stored name is relative to the
// base. Resolving hands the expanded name to fetch (the project's file loader), which returns
// a local file; names holding ":" (drives, URLs) and every name in URL mode go to fetch as they are.
bool ProjectStoreFileName(const QString &newName, QString &storedName, const QString &baseFolder);
void ProjectReleaseFileName(QString &storedName, const QString &baseFolder);
QString ProjectResolveFileName(const QString &name, const QString &baseFolder,
                               const std::function<QString(const QString &)> &fetch);

// Installs the player's hooks with fetch behind ResolveFileName (none: the expanded name is used).
void InstallFileNameHooks(std::function<QString(const QString &)> fetch);
// Back to no hooks.
void RemoveFileNameHooks();

// What a component with a file name property does with it: stores a new name through
// StoreFileName (as it is without hooks), and finds the local file of the stored name through
// ResolveFileName (the name with local separators without hooks).
void StoreFileNameOf(const QString &newName, QString &storedName);
QString LocalFileOf(const QString &storedName);

} // namespace kiv
