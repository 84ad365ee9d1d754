// kivtool extract PROJECTFILE SRCDIR: a project (project file, start options or executable
// with a project) as text sources (docs/project-sources.md). Errors and warnings go to standard
// error; the exit status is 1 when there was an error.
#include "KivToolCommand.h"

#include "authoring/ProjectExtract.h"

static int runExtract(const QStringList &args)
{
    if (args.size() != 2) {
        kivtool::err(QStringLiteral("usage: kivtool extract PROJECTFILE SRCDIR\n"));
        return 2;
    }
    kiv::TSourceMessages messages;
    const bool ok = kiv::ExtractProject(args.at(0), args.at(1), messages);
    for (const kiv::TSourceMessage &message : std::as_const(messages))
        kivtool::err(kiv::MessageLine(message) + u'\n');
    return ok ? 0 : 1;
}

KIVTOOL_COMMAND(extract, "extract PROJECTFILE SRCDIR", "write a project as text sources", runExtract)
