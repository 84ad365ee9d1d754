#pragma once
// Registry reads on Linux. The shell folders "Personal" and "AppData" of the current user
// are the XDG documents and data folders; every other value is read from the INI file
// RegistryFileName(), whose sections are full key paths
// ("[HKEY_CLASSES_ROOT\KivMaker.Document\shell\open\command]") and whose keys are value
// names ("@" for a key's default value). Anything not found there is empty.
#include <QString>

namespace kiv {

// "KivMaker/registry.ini" in the user's configuration folder.
QString RegistryFileName();

// keyPath begins with the root's full name ("HKEY_CURRENT_USER\Software\..."); an empty
// valueName is the key's default value. Empty when the value does not exist.
QString RegistryValue(const QString &keyPath, const QString &valueName);

} // namespace kiv
