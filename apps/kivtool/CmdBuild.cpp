// kivtool build SRCDIR OUTDIR [--pack]: the player's files from a project's text sources
// (docs/project-sources.md). Errors and warnings go to standard error as "file:line: text";
// the exit status is 1 when there was an error (then nothing was written).
#include "KivToolCommand.h"

#include "authoring/ProjectBuild.h"

static int runBuild(const QStringList &args)
{
    QStringList files = args;
    const bool pack = files.removeAll(QStringLiteral("--pack")) > 0;
    if (files.size() != 2) {
        kivtool::err(QStringLiteral("usage: kivtool build SRCDIR OUTDIR [--pack]\n"));
        return 2;
    }
    kiv::TSourceMessages messages;
    const bool ok = kiv::BuildProject(files.at(0), files.at(1), pack, messages);
    for (const kiv::TSourceMessage &message : std::as_const(messages))
        kivtool::err(kiv::MessageLine(message) + u'\n');
    return ok ? 0 : 1;
}

KIVTOOL_COMMAND(build, "build SRCDIR OUTDIR [--pack]", "build a project from its text sources (--pack: compressed trees, libraries and listed files)", runBuild)
