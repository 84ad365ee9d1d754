// kivtool load FILE: reads a component stream or block as the player does, with every class the
// player registers, and prints what was loaded; each reading warning goes to standard error.
#include "ToolFiles.h"
#include "KivToolCommand.h"

#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"

#include <memory>

static int runLoad(const QStringList &args)
{
    if (args.size() != 1) {
        kivtool::err(QStringLiteral("usage: kivtool load FILE\n"));
        return 2;
    }
    QByteArray data;
    if (!kivtool::LoadFile(args.first(), data))
        return kivtool::Fail(kivtool::MissingFile(args.first()));

    // Every box the reading raises is printed as it would be shown; nothing waits for a click.
    TDialogRecorder boxes;
    boxes.OnBox = [](const TDialogBox &box) { kivtool::err(box.Caption + QStringLiteral(": ") + box.Text + QLatin1Char('\n')); };
    bool failed = false;
    const TExceptionDisplay previous = SetExceptionDisplay([&](const Exception &e) {
        failed = true;
        kivtool::err(QStringLiteral("kivtool: %1: %2\n").arg(args.first(), e.Message()));
    });

    std::unique_ptr<TComponent> root;
    try {
        const TComponentBytes bytes = UnpackComponentBytes(data);
        if (bytes.IsBlock) {
            qsizetype position = 0;
            root.reset(ReadComponentBlock(data, position));
        } else {
            TKivReader reader(bytes.Stream);
            ReadVersionHeader(reader);
            root.reset(ReadInto(reader, nullptr, nullptr));
        }
    } catch (const Exception &e) {
        ShowException(e);
    }
    SetExceptionDisplay(previous);
    if (failed)
        return 1;
    if (root)
        kivtool::out(ComponentToText(root.get()));
    return 0;
}

KIVTOOL_COMMAND(load, "load FILE",
                "read a component stream or block as the player does and print it; warnings go to standard error",
                runLoad)
