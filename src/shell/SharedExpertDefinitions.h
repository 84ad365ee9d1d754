#pragma once
// Projects of older authoring versions keep no exercise types in their pages: the player reads
// them at start from the shared definitions file into ExpertDefiner.
#include <QString>

namespace kiv {

// True when a project of that version takes its exercise types from the shared file (the
// versions compare as plain strings).
bool UsesSharedExpertDefinitions(const QString &KivVersion);

// Where the shared file is looked for: the project's folder; outside the URL mode, when it is
// not there, the "system" folder beside the registered authoring program, and when not there
// either, the folder above the player's.
QString SharedExpertDefinitionsFile();

// Loads the shared file into ExpertDefiner for a project of that version; true when a file
// was read.
bool LoadSharedExpertDefinitions(const QString &KivVersion);

} // namespace kiv
