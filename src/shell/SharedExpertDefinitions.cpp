/*
 * Decides from a project's version whether the shared exercise-type file is needed, finds that
 * file in a fixed order of folders and loads it into ExpertDefiner.
 */
#include "shell/SharedExpertDefinitions.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "exercises/KivExpertDefs.h"

#include <QFileInfo>

namespace kiv {

namespace {

const QString DefinitionsName = QStringLiteral("TestExpert.txd");
const QString LastSharedVersion = QStringLiteral("03.00.13.01");

bool IsLocalFile(const QString &Name)
{
    return QFileInfo(ToLocalSeparators(Name)).isFile();
}

} // namespace

bool UsesSharedExpertDefinitions(const QString &KivVersion)
{
    return KivVersion.compare(LastSharedVersion, Qt::CaseSensitive) <= 0;
}

QString SharedExpertDefinitionsFile()
{
    const QString inProject = ProjectFolder + DefinitionsName;
    // In URL mode the project-folder name is returned without any file check.
    if (UrlMode || IsLocalFile(inProject))
        return inProject;
    const QString command = ReadRegistryString(QStringLiteral("HKEY_CLASSES_ROOT\\KivMaker.Document\\shell\\open\\command"),
                                               QString());
    const QString program = ItemAt(command, 0);
    // Without a registered program there is no folder beside it to look in.
    if (!program.isEmpty()) {
        const QString inSystem = ToLocalSeparators(FolderPart(program) + QStringLiteral("system/")) + DefinitionsName;
        if (IsLocalFile(inSystem))
            return inSystem;
    }
    // This is the last resort and is returned whether or not the file exists there.
    return ToLocalSeparators(PlayerFolder + QStringLiteral("../")) + DefinitionsName;
}

bool LoadSharedExpertDefinitions(const QString &KivVersion)
{
    // For newer versions nothing is loaded and ExpertDefiner is left as it is.
    if (!UsesSharedExpertDefinitions(KivVersion))
        return false;
    return ExpertDefiner()->LoadFromFile(SharedExpertDefinitionsFile());
}

} // namespace kiv
