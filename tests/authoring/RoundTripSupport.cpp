/*
 * Compares an original and a rebuilt project by loading each tree (.tup) and library (.tpl) file
 * and listing what the loader makes of it. LoadedTree and LoadedLibrary turn file bytes into lines
 * of component text, followed by any exception message raised and the dialog texts recorded while
 * loading. CompareProjects lists the matching files under both folders, loads each pair the same
 * way and adds a failure for every file whose lines differ, after masking lines that vary between
 * two loads of the original.
 */
#include "RoundTripSupport.h"

#include "objects/KivLibraries.h"
#include "objects/KivProjectTree.h"
#include "projectfiles/KivLoader.h"
#include "projectfiles/KivStream.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace kivtest {

namespace {

// Dialog texts recorded while loading, each marked 'shown:'.
QStringList warnings(const TDialogRecorder &Recorder)
{
    QStringList out;
    for (const QString &text : Recorder.Texts())
        out << QStringLiteral("shown: ") + text;
    return out;
}

// Paths relative to Root, sorted, so two folders compare as lists whatever order the iterator
// walks.
QStringList relativeFiles(const QString &Root)
{
    QStringList names;
    QDirIterator it(Root, {QStringLiteral("*.tup"), QStringLiteral("*.tpl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(Root).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

// The unpacked bytes of a file, or '<unreadable>' when it cannot be opened or unpacked, so a bad
// file shows up in the comparison instead of stopping it.
QByteArray PlainFile(const QString &Path)
{
    QFile file(Path);
    QByteArray content;
    if (!file.open(QIODevice::ReadOnly) || !UnpackedContent(file, content))
        return QByteArray("<unreadable>");
    return content;
}

QStringList LoadedTree(const QByteArray &TreeFile)
{
    // The recorder lives for the whole load, so dialogs shown during it are captured.
    TDialogRecorder recorder;
    TKivOwningTreeNodes nodes;
    QStringList out;
    // Nodes loaded before an exception are still listed after its message.
    try {
        LoadTreeFromBytes(TreeFile, &nodes);
    } catch (const Exception &e) {
        out << QStringLiteral("raised: ") + e.Message();
    }
    for (int i = 0; i < nodes.Count(); ++i) {
        TTreeNode *node = nodes.Item(i);
        auto *component = qobject_cast<TComponent *>(node->Data());
        // Two spaces per level, e.g. a level 1 node Seite with no component gives '  Seite = -'.
        out << QString(node->Level() * 2, u' ') + node->Text() + QStringLiteral(" = ")
                   + (component ? ComponentToText(component) : QStringLiteral("-"));
    }
    // Joined and split again so multi-line component texts become single lines, comparable one by
    // one.
    return (out + warnings(recorder)).join(u'\n').split(u'\n');
}

QStringList LoadedLibrary(const QByteArray &LibraryFile)
{
    TDialogRecorder recorder;
    TKivLibrary library;
    QStringList out;
    try {
        library.LoadFromBytes(LibraryFile);
    } catch (const Exception &e) {
        out << QStringLiteral("raised: ") + e.Message();
    }
    // The format version is listed even when loading raised.
    out << QStringLiteral("format %1").arg(library.FormatVersion());
    for (const TKivLibrary::TItemEntry &entry : library.Items()) {
        // The item writes its source from the component it loaded: the component as loaded.
        TComponent *component = nullptr;
        if (auto *item = qobject_cast<TKivLibComponent *>(entry.Item))
            component = item->GetComponent();
        out << QStringLiteral("item in '%1': ").arg(entry.Folder)
                   + (component ? ComponentToText(component) : QStringLiteral("no component"));
    }
    // The library with its items (which it owns and so writes as its children).
    out << ComponentToText(&library);
    return (out + warnings(recorder)).join(u'\n').split(u'\n');
}

void CompareProjects(const QString &Original, const QString &Rebuilt, QStringList &Failures, int *Compared)
{
    const QStringList original = relativeFiles(Original);
    const QStringList rebuilt = relativeFiles(Rebuilt);
    if (original != rebuilt)
        Failures << QStringLiteral("trees and libraries differ: %1 / %2").arg(original.join(u' '), rebuilt.join(u' '));
    int compared = 0;
    for (const QString &name : original) {
        if (!rebuilt.contains(name))
            continue;
        const QByteArray a = PlainFile(Original + u'/' + name);
        const QByteArray b = PlainFile(Rebuilt + u'/' + name);
        const bool tree = name.endsWith(QLatin1String(".tup"));
        // Loaded twice, the original shows which values do not come from the file (pages get
        // a random ID when they have none); those are left out of the comparison.
        QStringList la = tree ? LoadedTree(a) : LoadedLibrary(a);
        const QStringList again = tree ? LoadedTree(a) : LoadedLibrary(a);
        QStringList lb = tree ? LoadedTree(b) : LoadedLibrary(b);
        // Lines can only be matched when all three lists have the same length; then lines that
        // differ between the two loads of the original are masked in both.
        if (la.size() == again.size() && la.size() == lb.size()) {
            for (qsizetype i = 0; i < la.size(); ++i) {
                if (la[i] != again[i])
                    la[i] = lb[i] = QStringLiteral("<not from the file>");
            }
        }
        if (la != lb) {
            Failures << name + QStringLiteral(" loads differently:\n--- original\n") + la.join(u'\n')
                            + QStringLiteral("\n--- rebuilt\n") + lb.join(u'\n');
        }
        // Counts each file present in both folders, whether or not it matched.
        ++compared;
    }
    if (Compared)
        *Compared = compared;
}

} // namespace kivtest
