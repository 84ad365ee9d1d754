// kivtool tree FILE.tup: one line per node in tree order: two blanks per level, the caption,
// " : " and the class name of the node's component ("-" for none). Reader warnings go to
// standard error; the exit status is 1 only when the file cannot be read.
#include "KivToolCommand.h"
#include "ToolFiles.h"

#include "authoring/ProjectFolderScope.h"
#include "objects/KivProjectTree.h"
#include "projectfiles/KivLoader.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"

#include <QFile>
#include <QFileInfo>

static int runTree(const QStringList &args)
{
    if (args.size() != 1) {
        kivtool::err(QStringLiteral("usage: kivtool tree FILE.tup\n"));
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
    // Pictures of the pages belong to the tree's folder, wherever the tool is run from.
    const kiv::TProjectFolderScope folder(QFileInfo(args.at(0)).absolutePath());
    TKivOwningTreeNodes nodes;
    try {
        LoadTreeFromBytes(content, &nodes);
    } catch (const Exception &e) {
        return kivtool::FailReading(args.at(0), e.Message());
    }
    QString text;
    for (int i = 0; i < nodes.Count(); ++i) {
        const TTreeNode *node = nodes.Item(i);
        const auto *component = qobject_cast<const TComponent *>(node->Data());
        text += QString(node->Level() * 2, u' ') + node->Text() + QStringLiteral(" : ")
              + (component ? component->ClassName() : QStringLiteral("-")) + u'\n';
    }
    kivtool::out(text);
    return 0;
}

KIVTOOL_COMMAND(tree, "tree FILE.tup", "list the nodes of a page tree with the classes of their components", runTree)
