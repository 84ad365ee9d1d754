#pragma once
// Checking a built project before it ships: it is loaded as the player loads it, and whatever
// the player would show on the way is reported with the node it belongs to.
#include "authoring/ProjectSources.h"

namespace kiv {

// ProjectFile: a project file or start options naming one. Loads the own library and the
// libraries of the project file with every item's component, the page tree, a copy of every
// page and window as a frame makes it, the library item of every linked component and the
// module file of every frame (with their pages, recursively). Each message goes to Messages
// as File (the tree or library) and Text ("node path: message"). True when nothing was reported.
bool CheckProject(const QString &ProjectFile, TSourceMessages &Messages);

} // namespace kiv
