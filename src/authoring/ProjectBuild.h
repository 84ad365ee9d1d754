#pragma once
// Building the files the player opens from a project's text sources (docs/project-sources.md).
#include "authoring/ProjectSources.h"

namespace kiv {

// Reads and converts every source of SourceDir before anything is written; with any error no
// file is written. Then writes the project files, trees, libraries and assets into a hidden
// folder beside OutDir and, only when all of them were written, moves them into OutDir (files
// of OutDir that the build does not make stay), so that a failed build leaves the old output as
// it was. With Pack, trees, libraries and the files that
// "pack.list" names are stored compressed ("TUCL"). Every error and warning goes to Messages;
// true when there was no error.
bool BuildProject(const QString &SourceDir, const QString &OutDir, bool Pack, TSourceMessages &Messages);

} // namespace kiv
