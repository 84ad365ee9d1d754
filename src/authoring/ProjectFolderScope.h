#pragma once
// Pictures and other files that components name while they are read resolve against a
// project's folder, as in the player, wherever the tool is started from. The scope installs a
// loader on that folder and the file-name hooks, and puts back what was there before.
#include "projectfiles/KivLoader.h"
#include "common/FileNameHooks.h"

#include <QString>

namespace kiv {

class TProjectFolderScope
{
public:
    explicit TProjectFolderScope(const QString &Folder);
    ~TProjectFolderScope();
    TProjectFolderScope(const TProjectFolderScope &) = delete;
    TProjectFolderScope &operator=(const TProjectFolderScope &) = delete;

private:
    TKivFileLoader FLoader;
    TKivFileLoader *FPrevious;
    QString FPreviousFolder;
    TStoreFileNameHook FStore;
    TReleaseFileNameHook FRelease;
    TResolveFileNameHook FResolve;
};

} // namespace kiv
