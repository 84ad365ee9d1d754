#pragma once
// Program-wide state fixed while the player starts (command line, start options, loader) and
// read everywhere afterwards. Folders end in a separator.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TKivFileLoader;

namespace kiv {

extern QString UserDataPath;    // folder for user data
extern QString PlayerFolder;    // folder of the executable
extern QString PlayerFileName;  // full name of the executable
extern QString ProjectFolder;   // folder of the project file; base for relative names
extern QString ProjectFileName; // file-name part of the project file
extern QString StartFileName;   // the start file as given (".tpp", plug-in argument or executable)
extern bool UrlMode;            // project files come from a web server or a host window
extern bool Started;            // the player window exists
extern quintptr PlugInHost;     // host window of the plug-in mode, 0 = none
extern quintptr PreviewHost;    // host window of the preview mode, 0 = none
extern QStringList StartValues; // name=value lines and sections from a preview file or auto-play
extern TKivFileLoader *FileLoader; // loader chosen at start, not owned here
extern int DebugLevel;          // level of the debug log; 0 = off

} // namespace kiv
