#pragma once
// Building the files the player opens from a project's text sources (docs/project-sources.md).
#include "authoring/ProjectSources.h"

namespace kiv {

// Reads and converts every source of SourceDir before anything is written; with any error no
// file is written. Then writes the project files, trees, libraries and assets into OutDir, each
// under a temporary name renamed into place. With Pack, trees, libraries and the files that
// "pack.list" names are stored compressed ("TUCL"). Every error and warning goes to Messages;
// true when there was no error.
bool BuildProject(const QString &SourceDir, const QString &OutDir, bool Pack, TSourceMessages &Messages);

} // namespace kiv
