// kivtool unpack IN OUT: a "TUCL" file to its plain content; any other file is copied.
#include "KivToolCommand.h"
#include "ToolFiles.h"

#include "projectfiles/KivLoader.h"

#include <QFile>

static int runUnpack(const QStringList &args)
{
    if (args.size() != 2) {
        kivtool::err(QStringLiteral("usage: kivtool unpack IN OUT\n"));
        return 2;
    }
    QFile in(args.at(0));
    if (!in.open(QIODevice::ReadOnly))
        return kivtool::Fail(kivtool::MissingFile(args.at(0)));
    QByteArray content;
    if (!UnpackedContent(in, content))
        return kivtool::Fail(kivtool::NotDecompressed(args.at(0)));
    return kivtool::SaveFile(args.at(1), content);
}

KIVTOOL_COMMAND(unpack, "unpack IN OUT", "a compressed (TUCL) file to its plain content; a plain file is copied", runUnpack)
