// kivtool pack IN OUT: any file to a "TUCL" file of 4096-byte NRV2E blocks.
#include "KivToolCommand.h"
#include "ToolFiles.h"

#include "projectfiles/UclBlocks.h"

#include <QBuffer>
#include <QFile>

// Compresses the whole input into memory first, so OUT is written only when packing succeeded. A
// failed PackBlocks is reported as OUT not written.
static int runPack(const QStringList &args)
{
    if (args.size() != 2) {
        kivtool::err(QStringLiteral("usage: kivtool pack IN OUT\n"));
        return 2;
    }
    QFile in(args.at(0));
    if (!in.open(QIODevice::ReadOnly))
        return kivtool::Fail(kivtool::MissingFile(args.at(0)));
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    if (!kiv::PackBlocks(in, out))
        return kivtool::Fail(kivtool::NotWritten(args.at(1)));
    // SaveFile prints its own failure with the reason and returns 1.
    return kivtool::SaveFile(args.at(1), packed);
}

KIVTOOL_COMMAND(pack, "pack IN OUT", "any file to a compressed (TUCL) file, as the authoring tool writes them", runPack)
