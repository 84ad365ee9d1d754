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
#include "NativeControls.h"

#include <QHash>
#include <QString>

#include <vector>

class QTreeWidgetItem;
class TTreeNode;
class TTreeNodes;

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

// Sender, node: the deletion, change and expansion events of tree views; the "-ing" events
// may refuse the change.
using TTVExpandedEvent = TEvent<TObject *, TTreeNode *>;
using TTVChangedEvent = TEvent<TObject *, TTreeNode *>;
using TTVChangingEvent = TEvent<TObject *, TTreeNode *, bool &>;
using TTVExpandingEvent = TEvent<TObject *, TTreeNode *, bool &>;
using TTVCollapsingEvent = TEvent<TObject *, TTreeNode *, bool &>;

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
    // The original's binary "Data" form of the nodes (text, image indexes, children).
    void DefineProperties(TFiler *Filer) override;
    void ReadData(const QByteArray &data);
    QByteArray WriteData() const;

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

class TCustomImageList;

namespace ComCtrlsTypes {
Q_NAMESPACE
enum TSortType { stNone, stData, stText, stBoth };
Q_ENUM_NS(TSortType)
} // namespace ComCtrlsTypes
using ComCtrlsTypes::TSortType;
using enum ComCtrlsTypes::TSortType;

// The tree view: shows its nodes in a native tree widget once it is shown; until then (and in
// trees that are never shown) the nodes are the model alone.
class TCustomTreeView : public TNativeControl
{
    Q_OBJECT
    Q_PROPERTY(bool AutoExpand READ AutoExpand WRITE SetAutoExpand)
    Q_PROPERTY(ControlsTypes::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int ChangeDelay READ ChangeDelay WRITE SetChangeDelay)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(TComponent *Images READ Images WRITE SetImages)
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
    Q_PROPERTY(TTreeNodes *Items READ Items WRITE SetItems)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool RightClickSelect READ RightClickSelect WRITE SetRightClickSelect)
    Q_PROPERTY(bool RowSelect READ RowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool ShowButtons READ ShowButtons WRITE SetShowButtons)
    Q_PROPERTY(bool ShowLines READ ShowLines WRITE SetShowLines)
    Q_PROPERTY(bool ShowRoot READ ShowRoot WRITE SetShowRoot)
    Q_PROPERTY(ComCtrlsTypes::TSortType SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(TComponent *StateImages READ StateImages WRITE SetStateImages)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool ToolTips READ ToolTips WRITE SetToolTips)
    Q_PROPERTY(TMethod OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TMethod OnChanging READ GetOnChanging WRITE SetOnChanging)
    Q_PROPERTY(TMethod OnCollapsed READ GetOnCollapsed WRITE SetOnCollapsed)
    Q_PROPERTY(TMethod OnCollapsing READ GetOnCollapsing WRITE SetOnCollapsing)
    Q_PROPERTY(TMethod OnDeletion READ GetOnDeletion WRITE SetOnDeletion)
    Q_PROPERTY(TMethod OnExpanded READ GetOnExpanded WRITE SetOnExpanded)
    Q_PROPERTY(TMethod OnExpanding READ GetOnExpanding WRITE SetOnExpanding)
    Q_CLASSINFO("default:AutoExpand", "False")
    Q_CLASSINFO("default:BorderStyle", "bsSingle")
    Q_CLASSINFO("default:ChangeDelay", "0")
    Q_CLASSINFO("default:HideSelection", "True")
    Q_CLASSINFO("default:HotTrack", "False")
    Q_CLASSINFO("default:MultiSelect", "False")
    Q_CLASSINFO("default:ParentColor", "False")
    Q_CLASSINFO("default:ReadOnly", "False")
    Q_CLASSINFO("default:RightClickSelect", "False")
    Q_CLASSINFO("default:RowSelect", "False")
    Q_CLASSINFO("default:ShowButtons", "True")
    Q_CLASSINFO("default:ShowLines", "True")
    Q_CLASSINFO("default:ShowRoot", "True")
    Q_CLASSINFO("default:SortType", "stNone")
    Q_CLASSINFO("default:TabStop", "True")
    Q_CLASSINFO("default:ToolTips", "True")
public:
    explicit TCustomTreeView(TComponent *AOwner = nullptr);
    ~TCustomTreeView() override;

    TTreeNodes *Items() const { return FItems; }
    void SetItems(TTreeNodes *value) { FItems->Assign(value); }
    TTreeNode *Selected() const { return FItems->Selected(); }
    void SetSelected(TTreeNode *value) { FItems->SetSelected(value); }
    // The node at a client point, or null.
    TTreeNode *GetNodeAt(int X, int Y) const;
    void FullExpand();
    void FullCollapse();

    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool v) { FAutoExpand = v; }
    int ChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(int v) { FChangeDelay = v; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v);
    TComponent *Images() const;
    void SetImages(TComponent *v);
    int Indent() const { return FIndent; }
    void SetIndent(int v);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v) { FMultiSelect = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool v) { FRightClickSelect = v; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool v);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool v);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool v) { FShowLines = v; }
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool v);
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType v) { FSortType = v; }
    TComponent *StateImages() const;
    void SetStateImages(TComponent *v);
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool v) { FToolTips = v; }

    TMethod GetOnChange() const { return FItems->FOnChange.Method(); }
    void SetOnChange(const TMethod &m) { FItems->FOnChange.SetMethod(m); }
    TTVChangedEvent &OnChange() { return FItems->FOnChange; }
    TMethod GetOnDeletion() const { return FItems->FOnDeletion.Method(); }
    void SetOnDeletion(const TMethod &m) { FItems->FOnDeletion.SetMethod(m); }
    TTVExpandedEvent &OnDeletion() { return FItems->FOnDeletion; }
    KIV_EVENT(TTVChangingEvent, OnChanging)
    KIV_EVENT(TTVExpandedEvent, OnCollapsed)
    KIV_EVENT(TTVCollapsingEvent, OnCollapsing)
    KIV_EVENT(TTVExpandedEvent, OnExpanded)
    KIV_EVENT(TTVExpandingEvent, OnExpanding)

protected:
    QWidget *CreateWidget() override;
    // The items are made from the nodes once the widget is in place.
    void WidgetReady() override { rebuild(); }
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    QTreeWidgetItem *itemFor(TTreeNode *node) const { return FItemOf.value(node); }
    void rebuild();
    QTreeWidgetItem *makeItem(TTreeNode *node);
    void updateItem(TTreeNode *node);
    void nodeInserted(TTreeNode *node);
    void nodeAboutToBeDeleted(TTreeNode *node);
    void selectionChanged(TTreeNode *node);
    void expansionChanged(TTreeNode *node);
    void widgetCurrentChanged(QTreeWidgetItem *item);
    void widgetExpanded(QTreeWidgetItem *item, bool expanded);
    void applyOptions();

    TTreeNodes *FItems;
    QHash<TTreeNode *, QTreeWidgetItem *> FItemOf;
    // Image lists (held as components: a list being freed is no image list any more).
    QPointer<TComponent> FImages;
    QPointer<TComponent> FStateImages;
    TCustomImageList *imageList() const;
    bool FAutoExpand = false;
    int FChangeDelay = 0;
    bool FHideSelection = true;
    bool FHotTrack = false;
    int FIndent = 19;
    bool FMultiSelect = false;
    bool FReadOnly = false;
    bool FRightClickSelect = false;
    bool FRowSelect = false;
    bool FShowButtons = true;
    bool FShowLines = true;
    bool FShowRoot = true;
    TSortType FSortType = stNone;
    bool FToolTips = true;
};

class TTreeView : public TCustomTreeView
{
    Q_OBJECT
public:
    explicit TTreeView(TComponent *AOwner = nullptr);
};
