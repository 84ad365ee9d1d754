/*
 * Defines the start-state variables, which stay empty, false, zero or null until the player's
 * start sets them.
 */
#include "common/StartState.h"

namespace kiv {

QString UserDataPath;
QString PlayerFolder;
QString PlayerFileName;
QString ProjectFolder;
QString ProjectFileName;
QString StartFileName;
bool UrlMode = false;
bool Started = false;
quintptr PlugInHost = 0;
quintptr PreviewHost = 0;
QStringList StartValues;
TKivFileLoader *FileLoader = nullptr;
int DebugLevel = 0;

} // namespace kiv
