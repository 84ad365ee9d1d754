/*
 * Holds the three file-name hooks and the player's versions of them. InstallFileNameHooks sets the
 * store and release versions and wraps ProjectResolveFileName in a lambda that keeps fetch.
 * StoreFileNameOf and LocalFileOf use a hook when it is set and otherwise fall back to the name
 * itself.
 */
#include "common/FileNameHooks.h"

#include "common/StartState.h"
#include "common/TTools.h"

#include <QDir>
#include <QFileInfo>

namespace kiv {

TStoreFileNameHook StoreFileName;
TReleaseFileNameHook ReleaseFileName;
TResolveFileNameHook ResolveFileName;

namespace {

QString BaseFolderOr(const QString &baseFolder)
{
    return WithSeparator(baseFolder.isEmpty() ? ProjectFolder : baseFolder);
}

} // namespace

bool ProjectStoreFileName(const QString &newName, QString &storedName, const QString &baseFolder)
{
    const QString base = BaseFolderOr(baseFolder);
    const QString expanded = ExpandRelative(base, newName);
    // The same file after expansion, compared without case: storedName is left untouched and false
    // is returned.
    if (expanded.compare(ExpandRelative(base, storedName), Qt::CaseInsensitive) == 0)
        return false;
    // Relative to the base when the base is a folder here and the name could be expanded.
    if (!expanded.isEmpty() && !IsUrl(base) && QFileInfo(base).isDir() && QDir::isAbsolutePath(expanded))
        storedName = QDir(base).relativeFilePath(expanded);
    else
        storedName = expanded;
    return true;
}

void ProjectReleaseFileName(QString &storedName, const QString &)
{
    storedName.clear();
}

QString ProjectResolveFileName(const QString &name, const QString &baseFolder,
                               const std::function<QString(const QString &)> &fetch)
{
    if (name.isEmpty())
        return {};
    QString result = name;
    // Expansion is skipped in URL mode and for names holding ":".
    if (!UrlMode && !name.contains(u':'))
        result = ExpandRelative(BaseFolderOr(baseFolder), name);
    return fetch ? fetch(result) : result;
}

void InstallFileNameHooks(std::function<QString(const QString &)> fetch)
{
    StoreFileName = ProjectStoreFileName;
    ReleaseFileName = ProjectReleaseFileName;
    // fetch is moved into the lambda, so it lives as long as the installed hook.
    ResolveFileName = [fetch = std::move(fetch)](const QString &name, const QString &baseFolder) {
        return ProjectResolveFileName(name, baseFolder, fetch);
    };
}

void RemoveFileNameHooks()
{
    StoreFileName = nullptr;
    ReleaseFileName = nullptr;
    ResolveFileName = nullptr;
}

void StoreFileNameOf(const QString &newName, QString &storedName)
{
    if (StoreFileName)
        StoreFileName(newName, storedName, QString());
    else
        storedName = newName;
}

QString LocalFileOf(const QString &storedName)
{
    // Without a hook, only the separators of the stored name change.
    return ResolveFileName ? ResolveFileName(storedName, QString()) : ToLocalSeparators(storedName);
}

} // namespace kiv
