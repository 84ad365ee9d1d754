// kivtool text2bin IN OUT [--block]: text form to a binary component stream or block.
#include "ToolFiles.h"
#include "KivToolCommand.h"

#include "projectfiles/KivStream.h"
#include "vcl/ObjectText.h"

// The --block flag may stand anywhere among the arguments. removeAll takes it out before the two
// file names are counted.
static int runText2Bin(const QStringList &args)
{
    QStringList files = args;
    const bool block = files.removeAll(QStringLiteral("--block")) > 0;
    if (files.size() != 2) {
        kivtool::err(QStringLiteral("usage: kivtool text2bin IN OUT [--block]\n"));
        return 2;
    }
    QByteArray text;
    if (!kivtool::LoadFile(files.at(0), text))
        return kivtool::Fail(kivtool::MissingFile(files.at(0)));
    QByteArray binary;
    // The input is decoded as UTF-8. On a parse error the input file is named, and OUT is not
    // written.
    try {
        binary = ObjectTextToBinary(QString::fromUtf8(text));
    } catch (const Exception &e) {
        return kivtool::FailReading(files.at(0), e.Message());
    }
    // With --block, MakeComponentBlock wraps the stream only after a successful conversion.
    if (block)
        binary = MakeComponentBlock(binary);
    return kivtool::SaveFile(files.at(1), binary);
}

KIVTOOL_COMMAND(text2bin, "text2bin IN OUT [--block]",
                "convert the text form to a binary component stream (--block: a component block, version 304)",
                runText2Bin)
