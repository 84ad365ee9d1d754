#pragma once
// Subcommands of kivtool register themselves here, one Cmd*.cpp file each:
//
//   static int runTree(const QStringList &args);
//   KIVTOOL_COMMAND(tree, "tree FILE.tup", "list a project tree", runTree)
//
// The handler gets the arguments after the subcommand name and returns the exit status.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace kivtool {

struct Command {
    QString usage;   // "tree FILE.tup"
    QString summary; // one line for --help
    std::function<int(const QStringList &)> run;
};

std::map<QString, Command> &commands();

struct Registrar {
    Registrar(const QString &name, Command command) { commands()[name] = std::move(command); }
};

// Writes to standard output / standard error as UTF-8 (outBytes: exactly these bytes).
void out(const QString &text);
void outBytes(const QByteArray &bytes);
void err(const QString &text);

// The exit status once everything is printed: a command's result that never reached standard
// output (a full disk, a closed pipe) is a failure, reported on standard error.
int FinishOutput(int status);

} // namespace kivtool

#define KIVTOOL_COMMAND(name, usage, summary, fn) \
    static const kivtool::Registrar kivtoolRegistrar_##name(QStringLiteral(#name), {QStringLiteral(usage), QStringLiteral(summary), fn});
