// kivtool payload list EXE | payload get EXE NAME OUT: the project appended to a player.
#include "KivToolCommand.h"
#include "ToolFiles.h"

#include "projectfiles/KivLoader.h"

#include <QBuffer>
#include <QFileInfo>

// Prints each appended entry's name and stored length, separated by a tab. The lengths are as
// stored, while get writes the unpacked content.
static int listEntries(const QString &exe)
{
    TKivExeLoader loader(exe);
    QString text;
    for (const TKivPayloadEntry &entry : loader.Entries())
        text += QStringLiteral("%1\t%2\n").arg(entry.Name).arg(entry.DataLength);
    kivtool::out(text);
    return 0;
}

// ReadEntry fetches the stored bytes by name. They are then unpacked through a QBuffer, the same
// way unpack treats a file.
static int getEntry(const QString &exe, const QString &name, const QString &target)
{
    TKivExeLoader loader(exe);
    QByteArray stored;
    if (!loader.ReadEntry(name, stored))
        return kivtool::Fail(kivtool::MissingFile(name));
    QBuffer stream(&stored);
    stream.open(QIODevice::ReadOnly);
    QByteArray content;
    if (!UnpackedContent(stream, content))
        return kivtool::Fail(kivtool::NotDecompressed(name));
    return kivtool::SaveFile(target, content);
}

static int runPayload(const QStringList &args)
{
    const QString mode = args.value(0);
    if (!((mode == QLatin1String("list") && args.size() == 2) || (mode == QLatin1String("get") && args.size() == 4))) {
        kivtool::err(QStringLiteral("usage: kivtool payload list EXE\n       kivtool payload get EXE NAME OUT\n"));
        return 2;
    }
    const QString exe = args.at(1);
    // A missing EXE is reported here, before any TKivExeLoader is built.
    if (!QFileInfo(exe).isFile())
        return kivtool::Fail(kivtool::MissingFile(exe));
    try {
        return mode == QLatin1String("list") ? listEntries(exe) : getEntry(exe, args.at(2), args.at(3));
    } catch (const EKivLoadError &e) {
        return kivtool::FailReading(exe, e.Message());
    }
}

KIVTOOL_COMMAND(payload, "payload list EXE | payload get EXE NAME OUT",
                "lists the project files appended to a player (name, tab, length), or writes one of them out "
                "(unpacked when compressed)",
                runPayload)
