/*
 * Keeps the log file's name and the header callback in function-local statics, so the location is
 * chosen on first use instead of at load time. WritePlayerLog builds each entry from a timestamp,
 * whatever lines the installed header writer adds, and the text, then appends it to the file.
 */
#include "shell/PlayerLog.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/Windows1252.h"

#include <QDateTime>
#include <QFile>

namespace {

QString &LogFileName()
{
    static QString name;
    return name;
}

kiv::TLogHeaderWriter &HeaderWriter()
{
    static kiv::TLogHeaderWriter writer;
    return writer;
}

} // namespace

namespace kiv {

QString PlayerLogFileName()
{
    // An empty name means no location was chosen yet, so the first caller triggers the choice of
    // folder.
    if (LogFileName().isEmpty())
        SetPlayerLogFileName();
    return LogFileName();
}

void SetPlayerLogFileName(const QString &fileName)
{
    if (!fileName.isEmpty()) {
        LogFileName() = fileName;
        return;
    }
    const QString folder = WithSeparator(ToLocalSeparators(PlayerFolder));
    if (!folder.isEmpty() && IsFolderWritable(folder))
        LogFileName() = folder + QStringLiteral("KivPlayer.log");
    else
        LogFileName() = WithSeparator(ToLocalSeparators(UserDataPath)) + QStringLiteral("KivPlayer.log");
}

void SetPlayerLogHeader(TLogHeaderWriter writer)
{
    HeaderWriter() = std::move(writer);
}

void WritePlayerLog(const QString &text)
{
    QStringList lines;
    lines << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (HeaderWriter())
        HeaderWriter()(lines);
    lines << text.split(u'\n');
    QFile file(PlayerLogFileName());
    // When the file cannot be opened, the entry is dropped without notice.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // The extra CR LF leaves a blank line between entries.
    file.write(EncodeAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n")));
}

QString ProjectHeaderLine(const QString &projectPath)
{
    return QStringLiteral("KivProject     : ") + projectPath;
}

QString PageHeaderLine(const QString &pageName)
{
    return QStringLiteral("KivPage        : ") + pageName;
}

} // namespace kiv
