/*
 * Points the global FileLoader and ProjectFolder at one folder and installs file-name hooks that
 * resolve names through that loader. The previous loader, folder and three hooks are saved in
 * members first, and the destructor writes them back in reverse order.
 */
#include "authoring/ProjectFolderScope.h"

#include "common/StartState.h"
#include "common/TTools.h"

namespace kiv {

TProjectFolderScope::TProjectFolderScope(const QString &Folder)
    : FLoader(WithSeparator(Folder)), FPrevious(FileLoader), FPreviousFolder(ProjectFolder), FStore(StoreFileName),
      FRelease(ReleaseFileName), FResolve(ResolveFileName)
{
    FileLoader = &FLoader;
    ProjectFolder = WithSeparator(Folder);
    InstallFileNameHooks([](const QString &Name) { return FileLoader->Resolve(Name); });
}

TProjectFolderScope::~TProjectFolderScope()
{
    StoreFileName = FStore;
    ReleaseFileName = FRelease;
    ResolveFileName = FResolve;
    ProjectFolder = FPreviousFolder;
    FileLoader = FPrevious;
}

} // namespace kiv
