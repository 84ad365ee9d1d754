// kivtool check PROJECTFILE: loads a built project as the player does and prints every warning
// and error with the tree or library and the node it belongs to. Exit status 0 only when
// nothing was reported.
#include "KivToolCommand.h"

#include "authoring/ProjectCheck.h"

static int runCheck(const QStringList &args)
{
    if (args.size() != 1) {
        kivtool::err(QStringLiteral("usage: kivtool check PROJECTFILE\n"));
        return 2;
    }
    kiv::TSourceMessages messages;
    const bool ok = kiv::CheckProject(args.at(0), messages);
    QString text;
    for (const kiv::TSourceMessage &message : std::as_const(messages))
        text += kiv::MessageLine(message) + u'\n';
    kivtool::out(text);
    return ok ? 0 : 1;
}

KIVTOOL_COMMAND(check, "check PROJECTFILE", "load a project as the player does and report every problem with its node", runCheck)
