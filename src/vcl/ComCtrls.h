#pragma once
// Tree nodes of the framework's tree view. The node list is a model of its own: it works
// without any widget (the program keeps whole page trees in tree views that are never shown)
// and a visible tree view only mirrors it.
//
// Lookups the program makes all the time are constant-time: a node's level is stored, and the
// absolute index (position in depth-first order) comes from a flat list that is kept when nodes
// are appended in depth-first order (as loading a tree does) and rebuilt once, lazily, after any
// other change.
#include "Classes.h"

#include <QString>

#include <vector>

class TTreeNode;
class TTreeNodes;

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

// Sender, node: the deletion, change and expansion events of tree views.
using TTVExpandedEvent = TEvent<TObject *, TTreeNode *>;
using TTVChangedEvent = TEvent<TObject *, TTreeNode *>;

class TTreeNode
{
public:
    TTreeNodes *Owner() const { return FOwner; }

    // Structure. Parent is null for top-level nodes; Level is 0 for them.
    TTreeNode *Parent() const;
    int Level() const { return FLevel; }
    int Index() const { return FIndex; }
    int AbsoluteIndex() const;
    int Count() const { return int(FChildren.size()); }
    TTreeNode *Item(int Index) const;
    TTreeNode *getFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
    TTreeNode *GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
    TTreeNode *getNextSibling() const;
    TTreeNode *getPrevSibling() const;
    // Next and previous node in depth-first order (over the whole tree).
    TTreeNode *GetNext() const;
    TTreeNode *GetPrev() const;
    bool HasAsParent(const TTreeNode *Value) const;
    bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
    void SetHasChildren(bool Value) { FHasChildren = Value; }

    // Content.
    const QString &Text() const { return FText; }
    void SetText(const QString &Value);
    TObject *Data() const { return FData; }
    void SetData(TObject *Value) { FData = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int Value);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int Value);
    int OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(int Value);

    // State. Only a node with children can be expanded.
    bool Selected() const;
    void SetSelected(bool Value);
    bool Expanded() const { return FExpanded && HasChildren(); }
    void SetExpanded(bool Value);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    // True when every parent is expanded.
    bool IsVisible() const;
    bool Deleting() const { return FDeleting; }

    void Delete();
    void DeleteChildren();
    void MoveTo(TTreeNode *Destination, TNodeAttachMode Mode);

private:
    friend class TTreeNodes;
    explicit TTreeNode(TTreeNodes *AOwner) : FOwner(AOwner) {}
    ~TTreeNode() = default;

    TTreeNodes *FOwner;
    TTreeNode *FParent = nullptr; // the hidden root for top-level nodes
    std::vector<TTreeNode *> FChildren;
    int FIndex = 0;               // position among the siblings
    int FLevel = -1;
    mutable int FAbsoluteIndex = -1;
    QString FText;
    TObject *FData = nullptr;
    int FImageIndex = -1;
    int FSelectedIndex = -1;
    int FStateIndex = -1;
    int FOverlayIndex = -1;
    bool FExpanded = false;
    bool FHasChildren = false;
    bool FDeleting = false;
};

// The nodes of one tree. Owns them; deleting a node deletes its children (children first, each
// reported to OnDeletion before it goes). The owner's Data objects are not freed by the tree:
// whoever stores owned objects in Data frees them in OnDeletion.
class TTreeNodes : public TPersistent
{
    Q_OBJECT
public:
    explicit TTreeNodes(QObject *AOwner = nullptr);
    ~TTreeNodes() override;

    // The control showing the nodes (a tree view), or null.
    QObject *Owner() const { return FOwner; }

    int Count() const { return FCount; }
    // Node at an absolute index (depth-first order), or null when out of range.
    TTreeNode *Item(int AbsoluteIndex) const;
    TTreeNode *operator[](int AbsoluteIndex) const { return Item(AbsoluteIndex); }
    TTreeNode *GetFirstNode() const;
    // Top-level nodes.
    int TopCount() const;
    TTreeNode *TopItem(int Index) const;

    // Adding. "Sibling" variants add beside Sibling (at top level when it is null); "Child"
    // variants add below Parent (at top level when it is null); Insert adds before Sibling.
    TTreeNode *Add(TTreeNode *Sibling, const QString &S) { return AddObject(Sibling, S, nullptr); }
    TTreeNode *AddObject(TTreeNode *Sibling, const QString &S, TObject *Ptr);
    TTreeNode *AddFirst(TTreeNode *Sibling, const QString &S) { return AddObjectFirst(Sibling, S, nullptr); }
    TTreeNode *AddObjectFirst(TTreeNode *Sibling, const QString &S, TObject *Ptr);
    TTreeNode *AddChild(TTreeNode *Parent, const QString &S) { return AddChildObject(Parent, S, nullptr); }
    TTreeNode *AddChildObject(TTreeNode *Parent, const QString &S, TObject *Ptr);
    TTreeNode *AddChildFirst(TTreeNode *Parent, const QString &S) { return AddChildObjectFirst(Parent, S, nullptr); }
    TTreeNode *AddChildObjectFirst(TTreeNode *Parent, const QString &S, TObject *Ptr);
    TTreeNode *Insert(TTreeNode *Sibling, const QString &S) { return InsertObject(Sibling, S, nullptr); }
    TTreeNode *InsertObject(TTreeNode *Sibling, const QString &S, TObject *Ptr);

    void Delete(TTreeNode *Node);
    void Clear();

    // Changes between BeginUpdate and EndUpdate reach a showing view as one reset at the end.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // The selected node (one at most), or null.
    TTreeNode *Selected() const { return FSelected; }
    void SetSelected(TTreeNode *Node);

    void Assign(TPersistent *Source) override;

    // Fired for every node just before it is deleted (its parent still exists).
    TTVExpandedEvent FOnDeletion;
    TTVExpandedEvent &OnDeletion() { return FOnDeletion; }
    // Fired after the selection changed.
    TTVChangedEvent FOnChange;
    TTVChangedEvent &OnChange() { return FOnChange; }

Q_SIGNALS:
    // For a view that mirrors the nodes. Outside an update each change is told as it happens;
    // a change inside BeginUpdate/EndUpdate is told as one reset at the end.
    void nodeInserted(TTreeNode *Node);
    void nodeAboutToBeDeleted(TTreeNode *Node);
    void nodeChanged(TTreeNode *Node);
    void nodeExpansionChanged(TTreeNode *Node);
    void selectionChanged(TTreeNode *Node);
    void reset();

private:
    friend class TTreeNode;
    TTreeNode *insertNode(TTreeNode *Parent, int Position, const QString &S, TObject *Ptr);
    TTreeNode *parentOrRoot(TTreeNode *Node) const { return Node ? Node : FRoot; }
    void deleteSubtree(TTreeNode *Node);
    void freeSubtree(TTreeNode *Node);
    void attach(TTreeNode *Node, TTreeNode *Parent, int Position);
    void detach(TTreeNode *Node);
    bool nothingFollows(const TTreeNode *Node) const;
    void invalidateOrder() { FOrderValid = false; }
    void ensureOrder() const;
    void changed(TTreeNode *Node);
    void structureChanged();

    QObject *FOwner;
    TTreeNode *FRoot;
    int FCount = 0;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
    TTreeNode *FSelected = nullptr;
    // Depth-first order of all nodes; valid while FOrderValid.
    mutable std::vector<TTreeNode *> FOrder;
    mutable bool FOrderValid = true;
};
