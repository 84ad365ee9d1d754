/*
 * Loads a built project the way the player does and turns every dialog box the loader shows into
 * an error message tied to a file and, where it can be told, a node path. TChecker reads the start
 * options or project file, opens the own and the listed libraries, then walks the project tree
 * and, from a queue that frames fill, every module tree. Each step loads components, which record
 * boxes in FRecorder; collect or checkTree then reports the boxes shown since FSeen. FReported
 * drops repeated messages, and FSeenTrees keeps each module tree from being checked twice.
 */
#include "authoring/ProjectCheck.h"

#include "authoring/ProjectFolderScope.h"

#include "objects/KivLibraries.h"
#include "objects/KivObjects.h"
#include "objects/KivProjectTree.h"
#include "projectfiles/KivLoader.h"
#include "projectfiles/KivStream.h"
#include "common/FileNameHooks.h"
#include "common/StartState.h"
#include "common/TTools.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <functional>
#include <memory>

namespace kiv {

namespace {

// Class that the component of the project tree's first node must be or inherit from; it is looked
// up through GetClass when the check runs.
const QString ProjectRootClass = QStringLiteral("TKivProject");

// Captions from the root down joined by "/", e.g. "Projekt/Start/Hilfe" for a grandchild; used as
// the node part of messages.
QString nodePath(const TTreeNode *Node)
{
    QString path = Node->Text();
    for (const TTreeNode *p = Node->Parent(); p; p = p->Parent())
        path = p->Text() + QLatin1Char('/') + path;
    return path;
}

// The component and everything it owns, depth first.
void forEachOwned(TComponent *Component, const std::function<void(TComponent *)> &Visit)
{
    Visit(Component);
    const QList<TComponent *> owned = Component->ComponentList();
    for (TComponent *c : owned)
        forEachOwned(c, Visit);
}

class TChecker
{
public:
    explicit TChecker(TSourceMessages &Messages) : FMessages(Messages) {}

    bool Run(const QString &ProjectFile);

private:
    struct TModule
    {
        QString Name;  // as the frame names it
        QString File;  // the tree the frame is in
        QString Node;
    };

    void report(const QString &File, const QString &Node, const QString &Text);
    // The boxes shown since the last call, reported under File and Node.
    void collect(const QString &File, const QString &Node);
    bool exists(const QString &Name) const { return QFileInfo::exists(FileLoader->Resolve(Name)); }

    bool openLibraries(TKivLibraries &Libraries);
    void checkLibraryItems(TKivLibrary *Library);
    // Library links and frames of a component and what it owns; frames go to the module queue.
    void checkComponents(TComponent *Component, const QString &File, const QString &Node);
    void checkTree(const QString &TreeName, bool ProjectTree);

    TSourceMessages &FMessages;
    TDialogRecorder FRecorder;
    // Index into FRecorder's boxes below which everything has already been reported.
    qsizetype FSeen = 0;
    QString FProjectName;
    QList<TModule> FModules;
    // Resolved paths of trees already checked, so a module named by several frames, or by a page
    // of its own, is loaded once.
    QSet<QString> FSeenTrees;
    // Keys made of File, a newline and the message text already sent to FMessages.
    QSet<QString> FReported;
};

void TChecker::report(const QString &File, const QString &Node, const QString &Text)
{
    // Example: Node "Projekt/Start" and Text "Fehler" give "Projekt/Start: Fehler"; an empty Node
    // leaves the text alone.
    const QString text = Node.isEmpty() ? Text : Node + QStringLiteral(": ") + Text;
    // A copy of a page repeats what reading the page said.
    if (FReported.contains(File + QLatin1Char('\n') + text))
        return;
    FReported.insert(File + QLatin1Char('\n') + text);
    // Every box and every finding of the check goes in as an error (the true flag), never as a
    // warning.
    FMessages.append(TSourceMessage{File, 0, text, true});
}

void TChecker::collect(const QString &File, const QString &Node)
{
    const QList<TDialogBox> &boxes = FRecorder.Boxes();
    // simplified() folds the line breaks of a box into single spaces, so each message stays on one
    // line.
    for (qsizetype i = FSeen; i < boxes.size(); ++i)
        report(File, Node, boxes.at(i).Text.simplified());
    FSeen = boxes.size();
}

bool TChecker::openLibraries(TKivLibraries &Libraries)
{
    // The own library shares the project's base name, e.g. "demo.tpj" gives "demo.tpl"; when that
    // file is missing OpenLibrary gets an empty name instead, and messages still name "demo.tpl".
    const QString own = ChangeExt(FProjectName, QStringLiteral(".tpl"));
    TKivLibrary *library = Libraries.OpenLibrary(exists(own) ? own : QString(), true);
    collect(own, QString());
    if (!library) {
        report(own, QString(), QStringLiteral("Die eigene Bibliothek lässt sich nicht lesen"));
        return false;
    }
    Libraries.SetCurrentLibrary(library);

    TMemIniFile ini(FileLoader->Resolve(FProjectName));
    // Lib1, Lib2, … are read until the first missing or empty key, so Lib3 after a missing Lib2 is
    // never opened.
    for (int i = 1;; ++i) {
        const QString name = ini.ReadString(QStringLiteral("Libraries"), QStringLiteral("Lib%1").arg(i), QString());
        if (name.isEmpty())
            break;
        const bool opened = Libraries.OpenLibrary(name, false) != nullptr;
        collect(name, QString());
        // The first library that fails ends the library step, and Run then checks no tree at all.
        if (!opened) {
            report(FProjectName, QString(),
                   QStringLiteral("Die Bibliothek \"%1\" (Lib%2) lässt sich nicht öffnen; der Player bricht hier ab").arg(name).arg(i));
            return false;
        }
    }
    // Items are checked only once every library has opened.
    for (int i = 0; i < Libraries.Count(); ++i)
        checkLibraryItems(Libraries.Libraries(i));
    return true;
}

void TChecker::checkLibraryItems(TKivLibrary *Library)
{
    // The own library may have no file name (it can be opened with an empty one), so its messages
    // go under the .tpl name instead.
    const QString file = Library->FileName().isEmpty() ? ChangeExt(FProjectName, QStringLiteral(".tpl")) : Library->FileName();
    for (const TKivLibrary::TItemEntry &entry : Library->Items()) {
        const QString node = QStringLiteral("Vorlage \"%1\"").arg(entry.Item->KivName());
        // Only component items have a component to load; for other items only the boxes shown so
        // far are collected.
        if (auto *item = qobject_cast<TKivLibComponent *>(entry.Item)) {
            if (TComponent *component = item->GetComponent())
                checkComponents(component, file, node);
        }
        collect(file, node);
    }
}

void TChecker::checkComponents(TComponent *Component, const QString &File, const QString &Node)
{
    forEachOwned(Component, [&](TComponent *c) {
        // For a component linked to a library item, GetComponent loads that item, so boxes it
        // raises land under this file and node.
        if (KivObjectOf(c)) {
            if (TKivLibComponent *item = LibraryItemOf(c))
                item->GetComponent();
        }
        // A frame naming a module queues it with the place it was found, so a missing module file
        // is reported at the frame's node.
        if (auto *frame = dynamic_cast<IKivModuleFrame *>(c)) {
            if (!frame->ModuleFileName().isEmpty())
                FModules.append(TModule{frame->ModuleFileName(), File, Node});
        }
    });
    collect(File, Node);
}

void TChecker::checkTree(const QString &TreeName, bool ProjectTree)
{
    TKivOwningTreeNodes nodes;
    // The boxes shown up to the end of each node's component, in the order of the nodes.
    QList<qsizetype> ends;
    try {
        // The callback runs once per loaded node component and records the box count at that
        // point; returning true lets the load go on.
        LoadTree(TreeName, &nodes, nullptr, [&](const QString &, TComponent *) {
            ends.append(FRecorder.Boxes().size());
            return true;
        });
    } catch (const Exception &e) {
        // A load error is reported under the tree; the nodes read before it are still checked
        // below.
        report(TreeName, QString(), e.Message());
    }
    const QList<TDialogBox> &boxes = FRecorder.Boxes();
    // Boxes from FSeen up to ends[i] belong to node i; e.g. ends {0,2,2} with FSeen 0 give boxes 0
    // and 1 to the second node and none to the first or third. Bounding by both sizes covers a
    // load that stopped part way.
    for (int i = 0; i < nodes.Count() && i < ends.size(); ++i) {
        for (qsizetype b = FSeen; b < ends.at(i); ++b)
            report(TreeName, nodePath(nodes.Item(i)), boxes.at(b).Text.simplified());
        FSeen = std::max(FSeen, ends.at(i));
    }
    // Boxes shown after the last node's component are reported without a node.
    collect(TreeName, QString());

    if (ProjectTree) {
        // Node 0 must hold a component of class TKivProject or a subclass, and node 1 must be its
        // child (level 1) to serve as the start page.
        const auto *root = nodes.Count() ? qobject_cast<TComponent *>(nodes.Item(0)->Data()) : nullptr;
        const TPersistentClass rootClass = GetClass(ProjectRootClass);
        if (!root || !rootClass || !ClassInheritsFrom(root->metaObject(), rootClass))
            report(TreeName, nodes.Count() ? nodes.Item(0)->Text() : QString(),
                   QStringLiteral("Der erste Knoten muss die Projektkomponente (%1) tragen").arg(ProjectRootClass));
        if (nodes.Count() < 2 || nodes.Item(1)->Level() != 1)
            report(TreeName, QString(), QStringLiteral("Das Projekt hat keine Startseite (kein Kind des ersten Knotens)"));
    }
    for (int i = 0; i < nodes.Count(); ++i) {
        auto *component = qobject_cast<TComponent *>(nodes.Item(i)->Data());
        if (!component)
            continue;
        const QString path = nodePath(nodes.Item(i));
        checkComponents(component, TreeName, path);
        // The copy a frame shows of a page.
        if (!(ProjectTree && i == 0)) {
            TComponent *copy = nullptr;
            if (CloneComponent(component, copy, nullptr))
                delete copy;
            collect(TreeName, path);
        }
    }
}

bool TChecker::Run(const QString &ProjectFile)
{
    QFileInfo info(ProjectFile);
    if (!info.isFile()) {
        report(ProjectFile, QString(), QStringLiteral("Datei \"%1\" nicht gefunden!").arg(ProjectFile));
        return false;
    }
    // Start options only name the project file; their File entry is read with the .tpp's folder as
    // scope and resolved relative to that folder.
    if (info.suffix().compare(QLatin1String("tpp"), Qt::CaseInsensitive) == 0) {
        TProjectFolderScope scope(info.absolutePath());
        const QString named = TMemIniFile(FileLoader->Resolve(info.fileName()))
                                  .ReadString(QStringLiteral("Startoptions"), QStringLiteral("File"), QString());
        if (named.isEmpty()) {
            report(info.fileName(), QString(), QStringLiteral("Die Startoptionen nennen keine Projektdatei (Startoptions, File)"));
            return false;
        }
        info = QFileInfo(QDir(info.absolutePath()).absoluteFilePath(ToLocalSeparators(named)));
    }
    // From here on the scope is the project file's folder; the names passed to Resolve and exists
    // below are relative to it.
    TProjectFolderScope scope(info.absolutePath());
    FProjectName = info.fileName();
    if (!exists(FProjectName)) {
        report(FProjectName, QString(), QStringLiteral("Datei \"%1\" nicht gefunden!").arg(info.filePath()));
        return false;
    }

    TTreeNodes libTree;
    TKivLibraries libraries(nullptr, &libTree);
    if (openLibraries(libraries)) {
        const QString tree = ChangeExt(FProjectName, QStringLiteral(".tup"));
        if (!exists(tree))
            report(FProjectName, QString(), QStringLiteral("Datei \"%1\" nicht gefunden!").arg(tree));
        else
            checkTree(tree, true);
        // The project tree goes into FSeenTrees even when it is missing, so a frame naming it does
        // not load it again as a module.
        FSeenTrees.insert(FileLoader->Resolve(tree));
        // Module files, each once, also those named by frames on module pages.
        for (qsizetype i = 0; i < FModules.size(); ++i) {
            const TModule module = FModules.at(i);
            const QString tree = ChangeExt(module.Name, QStringLiteral(".tup"));
            if (!exists(tree)) {
                report(module.File, module.Node, QStringLiteral("Die Moduldatei \"%1\" gibt es nicht").arg(tree));
                continue;
            }
            const QString local = FileLoader->Resolve(tree);
            if (FSeenTrees.contains(local))
                continue;
            FSeenTrees.insert(local);
            checkTree(tree, false);
        }
    }
    // Boxes shown after the last tree are reported under the project file.
    collect(FProjectName, QString());
    return FMessages.isEmpty();
}

} // namespace

bool CheckProject(const QString &ProjectFile, TSourceMessages &Messages)
{
    // The result counts only the messages this check adds, so Messages may already hold others on
    // entry.
    const qsizetype before = Messages.size();
    TChecker checker(Messages);
    try {
        checker.Run(ProjectFile);
    } catch (const Exception &e) {
        // A file the loader cannot even unpack ends the check; its message names the file.
        Messages.append(TSourceMessage{ProjectFile, 0, e.Message(), true});
    }
    return Messages.size() == before;
}

} // namespace kiv
