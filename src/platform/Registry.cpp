/*
 * Answers registry reads from Linux sources: RegistryValue first maps two shell folders of the
 * current user to XDG locations, then reads the value from the INI file at RegistryFileName(),
 * with the key path as section and the value name as key.
 */
#include "platform/Registry.h"

#include "vcl/IniFiles.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace kiv {

namespace {

const QLatin1StringView ShellFoldersKey(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

QString shellFolder(const QString &valueName)
{
    if (valueName.compare(QLatin1StringView("Personal"), Qt::CaseInsensitive) == 0)
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (valueName.compare(QLatin1StringView("AppData"), Qt::CaseInsensitive) == 0)
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {};
}

} // namespace

QString RegistryFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1StringView("/KivMaker/registry.ini");
}

QString RegistryValue(const QString &keyPath, const QString &valueName)
{
    // Key path and value name both match without regard to case; an unknown value name, or a
    // folder Qt reports as empty, falls through to the INI file.
    if (keyPath.compare(ShellFoldersKey, Qt::CaseInsensitive) == 0) {
        const QString folder = shellFolder(valueName);
        if (!folder.isEmpty())
            return folder;
    }
    const QString fileName = RegistryFileName();
    if (!QFileInfo(fileName).isFile())
        return {};
    const TMemIniFile ini(fileName);
    return ini.ReadString(keyPath, valueName.isEmpty() ? QStringLiteral("@") : valueName, QString());
}

} // namespace kiv
