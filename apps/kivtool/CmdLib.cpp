// kivtool lib FILE.tpl: one line per item in library order: KivName, "#", ID, a tab,
// LibObjClassName, a tab, the category's value name, a tab, the folder name (empty for none).
// Reader warnings go to standard error; the exit status is 1 only when the file cannot be read.
#include "KivToolCommand.h"
#include "ToolFiles.h"

#include "objects/KivLibraries.h"
#include "projectfiles/KivLoader.h"
#include "vcl/Dialogs.h"

#include <QFile>

static int runLib(const QStringList &args)
{
    if (args.size() != 1) {
        kivtool::err(QStringLiteral("usage: kivtool lib FILE.tpl\n"));
        return 2;
    }
    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly))
        return kivtool::Fail(kivtool::MissingFile(args.at(0)));
    QByteArray content;
    if (!UnpackedContent(file, content))
        return kivtool::Fail(kivtool::NotDecompressed(args.at(0)));

    TDialogRecorder recorder;
    recorder.OnBox = [](const TDialogBox &box) { kivtool::err(box.Text + u'\n'); };
    TKivLibrary library;
    try {
        library.LoadFromBytes(content);
    } catch (const Exception &e) {
        return kivtool::FailReading(args.at(0), e.Message());
    }
    QString text;
    for (const TKivLibrary::TItemEntry &entry : library.Items()) {
        const TKivLibItem *item = entry.Item;
        text += item->LibCompName() + u'\t' + item->LibObjClassName() + u'\t' + LibCategoryName(item->Category())
              + u'\t' + entry.Folder + u'\n';
    }
    kivtool::out(text);
    return 0;
}

KIVTOOL_COMMAND(lib, "lib FILE.tpl", "list the items of a component library", runLib)
