/*
 * Reads and writes the INI-style texts exchanged with a course server, and implements the web and
 * LAN transports. ReadCommandReply splits a response into lines, loads them into an in-memory INI
 * file and judges the [Result] section. resultText builds a failure reply in the same form, so a
 * caller reads a local failure through ReadCommandReply just as it would read a server's answer.
 * The web transport posts through the global loader when one exists. The LAN transport writes the
 * request to a temporary file, runs the program, enforces the time and size limits and then reads
 * the answer file.
 */
#include "learner/KivCourseExchange.h"

#include "common/StartState.h"
#include "common/TTools.h"
#include "platform/HttpClient.h"
#include "projectfiles/KivLoader.h"
#include "vcl/Windows1252.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString resultSection = QStringLiteral("Result");

QString resultText(const QString &Message)
{
    // ErrorNo -1 makes ReadCommandReply report the reply as not Ok. The message is inserted
    // exactly as given.
    return QStringLiteral("[Result]\r\nErrorNo=-1\r\nErrorMsg=%1\r\n").arg(Message);
}

} // namespace

QStringList SplitTextLines(const QString &Text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = Text.split(lineBreak);
    // Splitting "a\r\nb\r\n" gives "a", "b" and "", and the trailing empty entry is dropped. Empty
    // text gives no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString JoinTextLines(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

TKivCommandReply ReadCommandReply(const QString &Response)
{
    TKivCommandReply reply;
    reply.Lines = SplitTextLines(Response);
    TMemIniFile ini;
    ini.SetStrings(reply.Lines);
    bool isNumber = false;
    // Whitespace around the value is trimmed, so " 0 " reads as 0 and the reply is Ok. A missing
    // or non-numeric value reads as -1.
    const int number = ini.ReadString(resultSection, QStringLiteral("ErrorNo"), QString()).trimmed().toInt(&isNumber);
    reply.ErrorNo = isNumber ? number : -1;
    // An ErrorMsg that is present but empty stays empty; only one that is missing gets the default
    // text.
    reply.ErrorMsg = ini.ValueExists(resultSection, QStringLiteral("ErrorMsg"))
                         ? ini.ReadString(resultSection, QStringLiteral("ErrorMsg"), QString())
                         : QStringLiteral("Unbekannter Fehler");
    reply.Ok = reply.ErrorNo == 0;
    return reply;
}

// ---------------------------------------------------------------------------------------------

QString TKivWebTransport::Exchange(const QString &Request)
{
    const THttpPostLimits limits{TimeLimitMs(), MaxAnswerBytes()};
    if (kiv::FileLoader)
        return kiv::FileLoader->PostUrl(FUrl, Request, limits);
    // Without a global loader, a local loader built with an empty string does the post.
    TKivFileLoader plain{QString()};
    return plain.PostUrl(FUrl, Request, limits);
}

QString TKivLanTransport::Exchange(const QString &Request)
{
    const QString program = kiv::ToLocalSeparators(FProgram);
    const QFileInfo info(program);
    // A missing or non-executable program produces a failure reply instead of an exception.
    if (!info.isFile() || !info.isExecutable())
        return resultText(QStringLiteral("\"%1\" nicht ausführbar").arg(FProgram));
    // This default reply is returned when the program cannot start, or finishes without writing an
    // answer file.
    QString response = resultText(QStringLiteral("Fehler bei der Datenkommunikation"));

    // QTemporaryDir makes the folder readable by this user only and removes it with its files.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kivplayer-lan-XXXXXX"));
    if (!folder.isValid())
        throw Exception(QStringLiteral("Fehler bei der Datenkommunikation"));
    const QString out = folder.filePath(QStringLiteral("roslout.dat"));
    const QString in = folder.filePath(QStringLiteral("roslin.dat"));
    if (!kiv::WriteFileData(out, kiv::EncodeAnsi(Request))) {
        // A partly written request file is removed before throwing.
        QFile::remove(out);
        throw Exception(QStringLiteral("Fehler bei der Datenkommunikation"));
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("LAN"), out, in});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Error output goes to the player's own, and standard output is discarded so that no pipe
    // fills up.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    bool answered = process.waitForStarted() && process.waitForFinished(TimeLimitMs());
    // A program still running after the wait has used up the time limit; it is killed and then
    // waited for.
    const bool timedOut = process.state() != QProcess::NotRunning;
    if (timedOut) {
        process.kill();
        process.waitForFinished();
        answered = false;
    }
    const QFileInfo answer(in);
    // The size is checked before reading, so an oversized answer file is never loaded.
    const bool tooLarge = answered && answer.isFile() && answer.size() > MaxAnswerBytes();
    if (answered && answer.isFile() && !tooLarge)
        response = kiv::DecodeAnsi(kiv::ReadFileData(in));
    // The request holds the password: gone before the folder is.
    QFile::remove(out);
    // Both files are removed before any of the exceptions below is thrown.
    QFile::remove(in);
    if (timedOut)
        throw Exception(QStringLiteral("keine Antwort in der vorgegebenen Zeit"));
    if (tooLarge)
        throw Exception(QStringLiteral("Antwort zu groß"));
    return response;
}
