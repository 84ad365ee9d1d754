// kivtool bin2text FILE: the text form of a binary component stream or component block.
#include "ToolFiles.h"
#include "KivToolCommand.h"

#include "projectfiles/KivStream.h"
#include "vcl/ObjectText.h"

// Unpacks the file, then strips the stream's version header before converting, so the text starts
// at the root object. An empty component block prints nothing and exits with status 0. A reader
// exception becomes status 1, with the file named.
static int runBin2Text(const QStringList &args)
{
    // Status 2 marks a usage error, as in the other subcommands.
    if (args.size() != 1) {
        kivtool::err(QStringLiteral("usage: kivtool bin2text FILE\n"));
        return 2;
    }
    QByteArray data;
    if (!kivtool::LoadFile(args.first(), data))
        return kivtool::Fail(kivtool::MissingFile(args.first()));
    try {
        const TComponentBytes bytes = UnpackComponentBytes(data);
        if (bytes.Empty)
            return 0;
        const QByteArray text = ObjectBinaryToText(StripVersionHeader(bytes.Stream));
        kivtool::outBytes(text);
        return 0;
    } catch (const Exception &e) {
        return kivtool::FailReading(args.first(), e.Message());
    }
}

KIVTOOL_COMMAND(bin2text, "bin2text FILE",
                "print the text form of a binary component stream or component block", runBin2Text)
