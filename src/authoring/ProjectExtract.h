#pragma once
// Turning a project the player opens into text sources (docs/project-sources.md).
#include "authoring/ProjectSources.h"

namespace kiv {

// ProjectFile: a project file, a start-options file whose "File" names one, or a player
// executable with a project appended. SourceDir must be empty or not exist. Every file of the
// project folder (or payload) is written into SourceDir: trees and libraries as indexes and
// component files, compressed files unpacked and listed in "pack.list", everything else under
// "assets/". The files are written into a hidden folder beside SourceDir that becomes SourceDir
// only when everything was written: after any error SourceDir is as it was. Every error and
// warning goes to Messages; true when there was no error.
bool ExtractProject(const QString &ProjectFile, const QString &SourceDir, TSourceMessages &Messages);

} // namespace kiv
