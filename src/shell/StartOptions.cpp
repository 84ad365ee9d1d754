/*
 * Turns the command line, a ".tpp" start-options file and hand-over text into TKivStartOptions
 * values, and resolves relative project names. ParseCommandLine fills the options first.
 * ReadStartOptions then lays the file's keys over them, keeping command-line values where a key is
 * absent and a command-line start page over the file's. HandOverCommandFor and
 * ParseHandOverCommand are the two ends of the text a second instance sends.
 */
#include "shell/StartOptions.h"

#include "common/TTools.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString ProjectNameFromArgument(const QString &argument, const QString &playerFolder)
{
    if (kiv::IsUrl(argument) || QFileInfo(argument).isAbsolute())
        return argument;
    // Started from a shell, a relative name means the current folder; started by a desktop
    // entry or from the program's own folder, it means the program's folder.
    const QString local = kiv::ToLocalSeparators(argument);
    if (QFileInfo::exists(local))
        return QDir::cleanPath(QDir::current().absoluteFilePath(local));
    return QDir::cleanPath(QDir(kiv::ToLocalSeparators(playerFolder)).absoluteFilePath(local));
}

// "/plugin:123" -> 123; anything that is not a number gives 0 (no host).
quint64 HostNumber(const QString &argument, qsizetype prefixLength)
{
    bool ok = false;
    const quint64 value = argument.mid(prefixLength).trimmed().toULongLong(&ok);
    return ok ? value : 0;
}

// The switches of the command line. On Windows every argument beginning with "/" was one; here
// absolute file names begin with "/" too, so only these names count as switches.
bool IsSwitch(const QString &argument)
{
    const QString lower = argument.toLower();
    // An absolute name such as "/home/me/Kurs.kiv" is not a switch, so it can stand as the
    // positional project name.
    return lower.startsWith(QLatin1String("/plugin:")) || lower.startsWith(QLatin1String("/preview:")) ||
           lower == QLatin1String("/startpage") || lower == QLatin1String("/startpagekey") ||
           lower == QLatin1String("/intern");
}

bool NeedsQuotes(const QString &argument)
{
    return argument.contains(u' ') || argument.contains(u',');
}

} // namespace

namespace kiv {

TKivCommandLine ParseCommandLine(const QStringList &args, const QString &playerFolder)
{
    TKivCommandLine line;
    auto arg = [&](int i) { return i < args.size() ? args.at(i) : QString(); };

    int i = 0;
    // Only the first two arguments may be positional: a project name and, right after it, a window
    // mode. A mode that is not a number gives 0 through StrToIntDef but still counts as given.
    if (!arg(0).isEmpty() && !IsSwitch(arg(0))) {
        line.Options.ProjectFile = ProjectNameFromArgument(arg(0), playerFolder);
        i = 1;
        if (!arg(1).isEmpty() && !IsSwitch(arg(1))) {
            line.Options.WinMode = StrToIntDef(arg(1), 0);
            line.WinModeGiven = true;
            i = 2;
        }
    }
    // Scanning ends at the first empty argument, and also past the end, because arg returns an
    // empty string there. Example: ["Kurs.tpp", "2", "/startpage", "Intro"] sets the project and
    // WinMode 2, starts at i = 2, takes "Intro" as StartPage at i = 3 and stops at i = 4.
    while (!arg(i).isEmpty()) {
        const QString lower = arg(i).toLower();
        if (lower.startsWith(QLatin1String("/plugin:"))) {
            line.PlugInSwitch = true;
            // 8 and 9 are the lengths of "/plugin:" and "/preview:". Reading the number from the
            // lowered copy leaves the digits unchanged.
            line.PlugInHost = HostNumber(lower, 8);
            // The value is the following argument, so a switch at the very end takes an empty
            // value.
            line.PlugInStartFile = arg(++i);
        } else if (lower.startsWith(QLatin1String("/preview:"))) {
            line.PreviewSwitch = true;
            line.PreviewHost = HostNumber(lower, 9);
            line.PreviewFile = arg(++i);
        } else if (lower == QLatin1String("/startpage")) {
            line.Options.StartPage = arg(++i);
        } else if (lower == QLatin1String("/startpagekey")) {
            line.Options.StartPageKey = arg(++i);
        } else if (lower == QLatin1String("/intern")) {
            line.Intern = true;
        }
        // Steps past the value just taken, or past the switch itself; unknown arguments are
        // skipped the same way.
        if (i < args.size())
            ++i;
    }
    return line;
}

bool ReadStartOptions(const QString &fileName, const TKivNameResolver &resolve, bool urlMode,
                      TKivStartOptions &options, QString &userDataPath, int &debugLevel)
{
    // The existence check uses the resolved name, but "File" below is taken relative to the name
    // as given.
    const QString local = resolve ? resolve(fileName) : ToLocalSeparators(fileName);
    if (local.isEmpty() || !QFileInfo(local).isFile())
        return false;
    const TMemIniFile ini(local);

    const QString file = ini.ReadString(QStringLiteral("Startoptions"), QStringLiteral("File"), QString());
    if (!file.isEmpty())
        options.ProjectFile = urlMode ? CombineUrl(UrlFolder(fileName), file) : ExpandRelative(fileName, file);
    options.Title = ini.ReadString(QStringLiteral("Project"), QStringLiteral("Title"), options.Title);
    // A start page from the command line wins over the file's "Page".
    if (options.StartPage.isEmpty())
        options.StartPage = ini.ReadString(QStringLiteral("Startoptions"), QStringLiteral("Page"), QString());
    // A key the file does not have keeps what the command line gave ("Kurs.tpp 2").
    options.WinMode = ini.ReadInteger(QStringLiteral("Startoptions"), QStringLiteral("WinMode"), options.WinMode);
    options.WinPos = ini.ReadInteger(QStringLiteral("Startoptions"), QStringLiteral("WinPos"), options.WinPos);
    options.OnTop = ini.ReadBool(QStringLiteral("Startoptions"), QStringLiteral("WinOnTop"), options.OnTop);
    options.OneInstance = ini.ReadBool(QStringLiteral("Startoptions"), QStringLiteral("OneInstance"), options.OneInstance);

    const QString dataPath = ini.ReadString(QStringLiteral("Options"), QStringLiteral("UserDataPath"), QString());
    if (!dataPath.isEmpty())
        ExpandFolder(userDataPath, dataPath);
    options.ScriptTimeLimit =
        ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("ScriptTimeLimit"), options.ScriptTimeLimit);
    // debugLevel changes only when the key is present.
    if (ini.ValueExists(QStringLiteral("Options"), QStringLiteral("DebugLog")))
        debugLevel = ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("DebugLog"), 1);
    return true;
}

THandOverCommand ParseHandOverCommand(const QString &text)
{
    THandOverCommand command;
    qsizetype pos = 0;
    // Both reads share pos, so the argument is read from where the command word ended. A quoted
    // name with blanks stays one item.
    command.Command = NextWord(text, pos);
    command.Argument = NextItem(text, pos);
    return command;
}

QString HandOverCommandFor(const TKivStartOptions &options)
{
    auto quoted = [](const QString &argument) {
        return NeedsQuotes(argument) ? u'"' + argument + u'"' : argument;
    };
    // The key is preferred over the name. A name holding a blank or comma is quoted, so "Teil 2"
    // becomes GOTOPAGE "Teil 2".
    if (!options.StartPageKey.isEmpty())
        return QStringLiteral("GOTOPAGEKEY ") + quoted(options.StartPageKey);
    if (!options.StartPage.isEmpty())
        return QStringLiteral("GOTOPAGE ") + quoted(options.StartPage);
    return {};
}

bool IsStartOptionsFile(const QString &fileName)
{
    return ExtPart(fileName).compare(QLatin1String(".tpp"), Qt::CaseInsensitive) == 0;
}

} // namespace kiv
