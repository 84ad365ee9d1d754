#pragma once
// Page trees (".tup" files) and the three invisible trees of the player: the project tree, the
// module tree of the frame that currently shows a module file, and the library tree.
//
// Tree file, little-endian: a node list is a signed 32-bit count and that many nodes; a node is
// its caption (signed 32-bit length and that many Windows-1252 bytes), a component block (signed
// 32-bit size and that many bytes: version header and component stream; a size of 0 or less means
// no component) and its children as a node list.
#include "vcl/Classes.h"
#include "vcl/ComCtrls.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

// Decides whether a node read from a tree file gets a node of its own: (caption, component).
// When it answers false the component is freed and the node's children go to its parent.
using TKivTreeFilter = std::function<bool(const QString &Caption, TComponent *Component)>;

// Makes every node of Nodes own the object in its data (deleting a node frees it). A tree
// going away frees its nodes without deleting them one by one: clear it first.
void OwnNodeData(TTreeNodes *Nodes);

// Nodes that own the objects in their data and free them when the tree goes away.
class TKivOwningTreeNodes : public TTreeNodes
{
public:
    explicit TKivOwningTreeNodes(QObject *AOwner = nullptr);
    ~TKivOwningTreeNodes() override;
};

// Reads a tree file already in memory into Nodes below Parent (top level when null). Raises
// EReadError when the file's structure is broken; the nodes read before stay.
void LoadTreeFromBytes(const QByteArray &Data, TTreeNodes *Nodes, TTreeNode *Parent = nullptr,
                       const TKivTreeFilter &Filter = {});
// Resolves FileName through the program's loader, reads the file and loads it as above.
void LoadTree(const QString &FileName, TTreeNodes *Nodes, TTreeNode *Parent = nullptr,
              const TKivTreeFilter &Filter = {});

// A node of a tree file as stored, for tools that convert tree files without creating the
// components: its caption, its component block's content (version header and component stream;
// empty for no component) and its children.
struct TKivTreeFileNode
{
    QString Caption;
    QByteArray Component;
    QList<TKivTreeFileNode> Children;
};
// Deeper trees are refused by ReadTreeFile: the nodes are nested structures, and no project
// comes near this.
inline constexpr int MaxTreeFileDepth = 1000;
// The nodes of a tree file as stored. Raises EReadError when the structure is broken or nested
// deeper than MaxTreeFileDepth.
QList<TKivTreeFileNode> ReadTreeFile(const QByteArray &Data);
// The tree file of Nodes; captions are written in Windows-1252.
QByteArray WriteTreeFile(const QList<TKivTreeFileNode> &Nodes);

// A frame that shows the pages of a module file.
class IKivModuleFrame
{
public:
    virtual ~IKivModuleFrame() = default;
    // The module file the frame shows (its FileName).
    virtual QString ModuleFileName() const = 0;
    // Gives the frame the tree of its module.
    virtual void SetModuleTree(TTreeNodes *Tree) = 0;
};

// The three trees the start-up form keeps; never shown. Nodes of the project and module trees
// own their components; the library tree's item nodes refer to items owned by their libraries.
class TKivProjectTrees : public TComponent
{
    Q_OBJECT
public:
    explicit TKivProjectTrees(TComponent *AOwner = nullptr);
    ~TKivProjectTrees() override;

    TTreeNodes *ProjectTree() const { return FProjectTree; }
    TTreeNodes *ModuleTree() const { return FModuleTree; }
    TTreeNodes *LibTree() const { return FLibTree; }

    // Loads the module tree of Frame (a component that implements IKivModuleFrame), or only
    // clears it for none, and hands the tree to the frame.
    void ModuleFrameChanged(TComponent *Frame);
    TComponent *ModuleFrame() const { return FModuleFrame; }

private:
    TTreeNodes *FProjectTree;
    TTreeNodes *FModuleTree;
    TTreeNodes *FLibTree;
    QPointer<TComponent> FModuleFrame;
};
