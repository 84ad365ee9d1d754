#pragma once
// What the player is asked to open and how: the command line, the start-options file (".tpp")
// and the hand-over commands a second instance sends. Pure parsing; the start-up form acts on
// the results.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The options gathered while starting.
struct TKivStartOptions {
    QString ProjectFile;  // project or start-options file; empty until known
    QString Title;
    QString StartPage;    // page name
    QString StartPageKey; // page key
    int WinMode = 0;      // 0 to 4
    int WinPos = 0;       // 0 to 2
    bool OnTop = false;
    bool OneInstance = false;
    int ScriptTimeLimit = 0; // seconds a script call may run; 0: the default
};

struct TKivCommandLine {
    TKivStartOptions Options;
    bool WinModeGiven = false;
    quint64 PlugInHost = 0;  // 0 = none
    QString PlugInStartFile; // the argument after "/plugin:N"
    bool PlugInSwitch = false;
    quint64 PreviewHost = 0; // 0 = none
    QString PreviewFile;     // the argument after "/preview:N"
    bool PreviewSwitch = false;
    bool Intern = false;
};

namespace kiv {

// Reads the arguments (without the program name). A relative project name is found in the
// current folder when it exists there, otherwise it is taken relative to playerFolder; URLs are
// kept as they are.
TKivCommandLine ParseCommandLine(const QStringList &args, const QString &playerFolder);

// Turns a project-relative name into a readable local file (the program's loader).
using TKivNameResolver = std::function<QString(const QString &)>;

// Reads a ".tpp" file into options. fileName is resolved through resolve when one is given.
// "File" is taken relative to the ".tpp" file's folder (appended to its URL folder when
// urlMode is set); "Page" only when no start page is set yet. userDataPath and debugLevel are
// changed only when the file has the keys. False when the file does not exist.
bool ReadStartOptions(const QString &fileName, const TKivNameResolver &resolve, bool urlMode, TKivStartOptions &options,
                      QString &userDataPath, int &debugLevel);

// A hand-over command: "GOTOPAGE name", "GOTOPAGEKEY key" (a quoted argument may hold blanks).
struct THandOverCommand {
    QString Command;  // upper-cased first word
    QString Argument; // next item
};
THandOverCommand ParseHandOverCommand(const QString &text);
// The command a new instance hands over: by key when one is known, else by name, else empty.
QString HandOverCommandFor(const TKivStartOptions &options);

// True for a name with the extension ".tpp" in any case.
bool IsStartOptionsFile(const QString &fileName);

} // namespace kiv
