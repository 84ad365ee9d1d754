#include "KivToolCommand.h"

#include "vcl/SysUtils.h"

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kivtool {

std::map<QString, Command> &commands()
{
    static std::map<QString, Command> table;
    return table;
}

void out(const QString &text)
{
    outBytes(text.toUtf8());
}

void outBytes(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int FinishOutput(int status)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno;
    err(QStringLiteral("kivtool: Die Ausgabe konnte nicht geschrieben werden (%1)\n")
            .arg(QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
    return status ? status : 1;
}

void err(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace kivtool

// On standard output when asked for; on the error output when the command is missing.
static void printHelp(bool asError)
{
    QString text = QStringLiteral("usage: kivtool COMMAND [ARGS...]\n\n"
                                  "Inspects, converts and builds tutorial project files.\n\n"
                                  "Commands:\n");
    for (const auto &[name, command] : kivtool::commands())
        text += QStringLiteral("  %1\n      %2\n").arg(command.usage, command.summary);
    text += QStringLiteral("\n  --help       this text\n  --version    the program's version\n");
    if (asError)
        kivtool::err(text);
    else
        kivtool::out(text);
}

int main(int argc, char **argv)
{
    // Answered before the application exists: they need no platform at all.
    const char *first = argc > 1 ? argv[1] : nullptr;
    if (!first || qstrcmp(first, "--help") == 0 || qstrcmp(first, "-h") == 0) {
        printHelp(!first);
        return kivtool::FinishOutput(first ? 0 : 2);
    }
    if (qstrcmp(first, "--version") == 0) {
        kivtool::out(QStringLiteral("kivtool " KIV_VERSION "\n"));
        return kivtool::FinishOutput(0);
    }

    // Commands load components, pictures and fonts; they need a GUI application but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kivtool"));

    QStringList args = QApplication::arguments().mid(1);
    const QString name = args.takeFirst();
    const auto it = kivtool::commands().find(name);
    if (it == kivtool::commands().end()) {
        kivtool::err(QStringLiteral("kivtool: unknown command \"%1\" (see kivtool --help)\n").arg(name));
        return 2;
    }
    // A command that meets a file it cannot read reports it; nothing ends in an abort.
    int status = 1;
    try {
        status = it->second.run(args);
    } catch (const Exception &e) {
        kivtool::err(QStringLiteral("kivtool %1: %2\n").arg(name, e.Message()));
    } catch (const std::exception &e) {
        kivtool::err(QStringLiteral("kivtool %1: %2\n").arg(name, QString::fromLocal8Bit(e.what())));
    }
    return kivtool::FinishOutput(status);
}
