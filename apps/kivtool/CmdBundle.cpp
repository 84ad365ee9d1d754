// kivtool bundle OUT PROJECTFILE [FILES...]: a copy of the player that carries the project.
#include "KivToolCommand.h"
#include "ToolFiles.h"

#include "projectfiles/ExePayload.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Printed for an unknown option, for a number that is missing or out of range, for --player
// without a following path, and for fewer than two positional arguments.
const char *const bundleUsage =
    "usage: kivtool bundle OUT PROJECTFILE [FILES...] [--winmode 0-4] [--winpos 0-2] [--ontop] [--oneinstance]\n"
    "                      [--player PATH]\n";

// The player built or installed beside this tool.
QString FindPlayer()
{
    // Tries the tool's own directory first, then a sibling kivplayer directory. When neither is a
    // file, it still returns the first path, so opening it fails later with a missing-file message
    // that names it.
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {here + QStringLiteral("/kivplayer"), here + QStringLiteral("/../kivplayer/kivplayer")}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return here + QStringLiteral("/kivplayer");
}

// Moves i onto the option's value and parses it. Text, a missing value or a number outside
// 0..highest gives false; for example, "--winmode 5" with highest 4 is refused.
bool TakeNumber(const QStringList &args, qsizetype &i, int highest, int &value)
{
    bool ok = false;
    value = args.value(++i).toInt(&ok);
    return ok && value >= 0 && value <= highest;
}

} // namespace

static int runBundle(const QStringList &args)
{
    QStringList positional;
    TKivExeTrailer trailer;
    QString player;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        bool ok = true;
        if (arg == QLatin1String("--winmode"))
            ok = TakeNumber(args, i, 4, trailer.WinMode);
        else if (arg == QLatin1String("--winpos"))
            ok = TakeNumber(args, i, 2, trailer.WinPos);
        else if (arg == QLatin1String("--ontop"))
            trailer.OnTop = true;
        else if (arg == QLatin1String("--oneinstance"))
            trailer.OneInstance = true;
        else if (arg == QLatin1String("--player") && i + 1 < args.size())
            player = args.at(++i);
        else if (arg.startsWith(QLatin1String("--")))
            ok = false;
        else
            positional.append(arg);
        if (!ok) {
            kivtool::err(QString::fromLatin1(bundleUsage));
            return 2;
        }
    }
    // OUT comes first and is taken off the list. The rest, starting with the project file, is
    // handed to AppendPayload as the files to append.
    if (positional.size() < 2) {
        kivtool::err(QString::fromLatin1(bundleUsage));
        return 2;
    }
    const QString target = positional.takeFirst();
    // Only the bare file name is stored in the trailer, so the project's directory does not
    // matter. Names longer than 100 characters are refused before anything is read.
    trailer.ProjectFile = QFileInfo(positional.first()).fileName();
    if (trailer.ProjectFile.size() > 100)
        return kivtool::Fail(QStringLiteral("Dateiname \"%1\" ist zu lang!").arg(trailer.ProjectFile));

    if (player.isEmpty())
        player = FindPlayer();
    QFile playerFile(player);
    if (!playerFile.open(QIODevice::ReadOnly))
        return kivtool::Fail(kivtool::MissingFile(player));
    // The whole player is read into memory and the payload is written through a QBuffer over that
    // copy. The target is therefore saved only once, after appending succeeded.
    QByteArray bundle = playerFile.readAll();
    QBuffer out(&bundle);
    out.open(QIODevice::ReadWrite);
    QString error;
    // If AppendPayload gives no text of its own, the failure is reported as the target not being
    // written.
    if (!kiv::AppendPayload(out, positional, trailer, error))
        return kivtool::Fail(error.isEmpty() ? kivtool::NotWritten(target) : error);
    out.close();
    if (const int status = kivtool::SaveFile(target, bundle))
        return status;
    // The copy takes the player's permissions, so an executable player gives an executable bundle.
    QFile::setPermissions(target, playerFile.permissions());
    return 0;
}

KIVTOOL_COMMAND(bundle, "bundle OUT PROJECTFILE [FILES...] [--winmode N] [--winpos N] [--ontop] [--oneinstance] [--player PATH]",
                "a copy of kivplayer with the project's files and start options appended; it plays the project "
                "when started without arguments",
                runBundle)
