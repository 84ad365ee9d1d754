/*
 * Keeps a tree of nodes as a model that works with or without a widget, and a tree view that
 * mirrors it into a QTreeWidget. Each node stores its parent, its child vector, its index among
 * siblings and its level. The node list owns a hidden root whose children are the top-level nodes,
 * counts all nodes, and keeps a depth-first order list that is rebuilt lazily when stale. Changes
 * reach the view through signals, except between BeginUpdate and EndUpdate, where they are folded
 * into one reset. The view maps nodes to widget items, sends widget events back through vetoable
 * events, and reads and writes the nodes as a binary Data property.
 */
#include "ComCtrls.h"

#include "AnsiText.h"
#include "Filer.h"
#include "ImageCodecSupport.h"
#include "ImgList.h"
#include "RTLConsts.h"

#include <QTreeWidget>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TTreeNode

TTreeNode *TTreeNode::Parent() const
{
    // FParent of a top-level node is the hidden root, so hiding it gives top-level nodes a null
    // Parent and ends every upward walk there.
    return FParent && FParent != FOwner->FRoot ? FParent : nullptr;
}

int TTreeNode::AbsoluteIndex() const
{
    // FAbsoluteIndex is only current after ensureOrder, which rebuilds FOrder and every stored
    // index when the list is stale.
    FOwner->ensureOrder();
    return FAbsoluteIndex;
}

TTreeNode *TTreeNode::Item(int Index) const
{
    // Any index out of range gives null, including -1 from getPrevSibling on a first child.
    return Index >= 0 && Index < Count() ? FChildren[size_t(Index)] : nullptr;
}

TTreeNode *TTreeNode::getNextSibling() const
{
    // Relies on attach and detach keeping FIndex current; top-level nodes find their siblings
    // through the hidden root.
    return FParent ? FParent->Item(FIndex + 1) : nullptr;
}

TTreeNode *TTreeNode::getPrevSibling() const
{
    return FParent ? FParent->Item(FIndex - 1) : nullptr;
}

TTreeNode *TTreeNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front();
    // A node without children continues at the next sibling of the nearest node on the way up. For
    // example, the last leaf under A, where A has a sibling B, returns B; after the last node of
    // the tree the walk reaches the root and returns null.
    for (const TTreeNode *n = this; n && n != FOwner->FRoot; n = n->FParent)
        if (TTreeNode *next = n->getNextSibling())
            return next;
    return nullptr;
}

TTreeNode *TTreeNode::GetPrev() const
{
    TTreeNode *prev = getPrevSibling();
    if (!prev)
        return Parent();
    // The previous node in depth-first order is the deepest last descendant of the previous
    // sibling, or the parent when this node is the first child.
    while (!prev->FChildren.empty())
        prev = prev->FChildren.back();
    return prev;
}

bool TTreeNode::HasAsParent(const TTreeNode *Value) const
{
    if (!Value)
        return false;
    // Only proper ancestors are checked, so a node is not its own parent.
    for (const TTreeNode *n = Parent(); n; n = n->Parent())
        if (n == Value)
            return true;
    return false;
}

void TTreeNode::SetText(const QString &Value)
{
    if (FText == Value)
        return;
    FText = Value;
    // changed either emits nodeChanged or, inside an update, only marks the change for the reset
    // at EndUpdate.
    FOwner->changed(this);
}

void TTreeNode::SetImageIndex(int Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        FOwner->changed(this);
    }
}

void TTreeNode::SetSelectedIndex(int Value)
{
    if (FSelectedIndex != Value) {
        FSelectedIndex = Value;
        FOwner->changed(this);
    }
}

void TTreeNode::SetStateIndex(int Value)
{
    if (FStateIndex != Value) {
        FStateIndex = Value;
        FOwner->changed(this);
    }
}

void TTreeNode::SetOverlayIndex(int Value)
{
    if (FOverlayIndex != Value) {
        FOverlayIndex = Value;
        FOwner->changed(this);
    }
}

bool TTreeNode::Selected() const
{
    return FOwner->FSelected == this;
}

void TTreeNode::SetSelected(bool Value)
{
    // Deselecting a node that does not hold the selection leaves the selection alone.
    if (Value)
        FOwner->SetSelected(this);
    else if (Selected())
        FOwner->SetSelected(nullptr);
}

void TTreeNode::SetExpanded(bool Value)
{
    // Expanding a childless node is ignored; collapsing is always allowed.
    if (Value && !HasChildren())
        return;
    if (FExpanded == Value)
        return;
    FExpanded = Value;
    if (FOwner->FUpdateCount > 0)
        FOwner->FChangedInUpdate = true;
    else
        Q_EMIT FOwner->nodeExpansionChanged(this);
}

void TTreeNode::Expand(bool Recurse)
{
    SetExpanded(true);
    // Recursion runs after this node's own change; childless descendants stay collapsed.
    if (Recurse)
        for (TTreeNode *child : FChildren)
            child->Expand(true);
}

void TTreeNode::Collapse(bool Recurse)
{
    SetExpanded(false);
    if (Recurse)
        for (TTreeNode *child : FChildren)
            child->Collapse(true);
}

bool TTreeNode::IsVisible() const
{
    for (const TTreeNode *n = Parent(); n; n = n->Parent())
        if (!n->Expanded())
            return false;
    return true;
}

void TTreeNode::Delete()
{
    FOwner->Delete(this);
}

void TTreeNode::DeleteChildren()
{
    // Deleting from the back leaves no later siblings to renumber, and each call removes the whole
    // subtree of that child.
    while (!FChildren.empty())
        FOwner->Delete(FChildren.back());
}

void TTreeNode::MoveTo(TTreeNode *Destination, TNodeAttachMode Mode)
{
    // Refuses moving a node onto itself or into its own subtree, which would make a cycle, and
    // refuses nodes being deleted.
    if (Destination == this || (Destination && Destination->HasAsParent(this)) || FDeleting)
        return;
    TTreeNodes *nodes = FOwner;
    TTreeNode *parent = nullptr;
    int position = 0;
    // Detaching first means Destination's FIndex, read below, is already shifted. For example,
    // moving the node at index 1 before the sibling at index 3: after detach that sibling is at 2,
    // and inserting at 2 places the node just before it.
    nodes->detach(this);
    switch (Mode) {
    case naAdd:
    case naAddFirst:
        // With a Destination the node goes among Destination's siblings; with null it goes to the
        // top level.
        parent = Destination ? Destination->FParent : nodes->FRoot;
        position = Mode == naAdd ? int(parent->FChildren.size()) : 0;
        break;
    case naAddChild:
    case naAddChildFirst:
        parent = nodes->parentOrRoot(Destination);
        position = Mode == naAddChild ? int(parent->FChildren.size()) : 0;
        break;
    case naInsert:
        parent = Destination ? Destination->FParent : nodes->FRoot;
        // naInsert places the node at Destination's position, before it; with null it becomes the
        // first top-level node.
        position = Destination ? Destination->FIndex : 0;
        break;
    }
    nodes->attach(this, parent, position);
    // A move always invalidates the order list and gives the view a full reset instead of
    // item-by-item updates.
    nodes->invalidateOrder();
    nodes->structureChanged();
}

// ---------------------------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::TTreeNodes(QObject *AOwner)
    : TPersistent(AOwner), FOwner(AOwner), FRoot(new TTreeNode(this))
{
}

// Nodes are freed recursively without OnDeletion or any signal.
TTreeNodes::~TTreeNodes()
{
    // Freed silently: a tree going away does not report each node.
    for (TTreeNode *child : FRoot->FChildren)
        freeSubtree(child);
    delete FRoot;
}

TTreeNode *TTreeNodes::Item(int AbsoluteIndex) const
{
    // The range check comes before ensureOrder, so an invalid index never causes a rebuild.
    if (AbsoluteIndex < 0 || AbsoluteIndex >= FCount)
        return nullptr;
    ensureOrder();
    return FOrder[size_t(AbsoluteIndex)];
}

TTreeNode *TTreeNodes::GetFirstNode() const
{
    return FRoot->getFirstChild();
}

int TTreeNodes::TopCount() const
{
    return FRoot->Count();
}

TTreeNode *TTreeNodes::TopItem(int Index) const
{
    return FRoot->Item(Index);
}

TTreeNode *TTreeNodes::AddObject(TTreeNode *Sibling, const QString &S, TObject *Ptr)
{
    TTreeNode *parent = Sibling ? Sibling->FParent : FRoot;
    return insertNode(parent, parent->Count(), S, Ptr);
}

TTreeNode *TTreeNodes::AddObjectFirst(TTreeNode *Sibling, const QString &S, TObject *Ptr)
{
    return insertNode(Sibling ? Sibling->FParent : FRoot, 0, S, Ptr);
}

TTreeNode *TTreeNodes::AddChildObject(TTreeNode *Parent, const QString &S, TObject *Ptr)
{
    TTreeNode *parent = parentOrRoot(Parent);
    return insertNode(parent, parent->Count(), S, Ptr);
}

TTreeNode *TTreeNodes::AddChildObjectFirst(TTreeNode *Parent, const QString &S, TObject *Ptr)
{
    return insertNode(parentOrRoot(Parent), 0, S, Ptr);
}

TTreeNode *TTreeNodes::InsertObject(TTreeNode *Sibling, const QString &S, TObject *Ptr)
{
    // A null Sibling appends at the end of the top level.
    if (!Sibling)
        return AddObject(nullptr, S, Ptr);
    return insertNode(Sibling->FParent, Sibling->FIndex, S, Ptr);
}

TTreeNode *TTreeNodes::insertNode(TTreeNode *Parent, int Position, const QString &S, TObject *Ptr)
{
    auto *node = new TTreeNode(this);
    node->FText = S;
    node->FData = Ptr;
    attach(node, Parent, Position);
    ++FCount;
    // Appending in depth-first order (how trees are loaded) keeps the order list valid.
    if (FOrderValid && nothingFollows(node)) {
        node->FAbsoluteIndex = int(FOrder.size());
        FOrder.push_back(node);
    } else {
        invalidateOrder();
    }
    // Inside an update, insertion only marks the change; the reset at EndUpdate covers it.
    if (FUpdateCount > 0)
        FChangedInUpdate = true;
    else
        Q_EMIT nodeInserted(node);
    return node;
}

// True when no node follows the node's subtree in depth-first order: neither the node nor
// any of its parents has a next sibling.
bool TTreeNodes::nothingFollows(const TTreeNode *Node) const
{
    // The node and each ancestor up to the root must be the last child of its parent.
    for (const TTreeNode *n = Node; n != FRoot; n = n->FParent)
        if (n->FIndex + 1 < int(n->FParent->FChildren.size()))
            return false;
    return true;
}

void TTreeNodes::attach(TTreeNode *Node, TTreeNode *Parent, int Position)
{
    // Out-of-range positions are clamped; for example, position 10 among 3 children becomes 3, an
    // append.
    Position = std::clamp(Position, 0, Parent->Count());
    Parent->FChildren.insert(Parent->FChildren.begin() + Position, Node);
    Node->FParent = Parent;
    // Only siblings from the insertion point onward change index.
    for (size_t i = size_t(Position); i < Parent->FChildren.size(); ++i)
        Parent->FChildren[i]->FIndex = int(i);
    // Levels of the moved subtree follow the new parent.
    std::vector<TTreeNode *> pending{Node};
    while (!pending.empty()) {
        TTreeNode *n = pending.back();
        pending.pop_back();
        n->FLevel = n->FParent->FLevel + 1;
        pending.insert(pending.end(), n->FChildren.begin(), n->FChildren.end());
    }
}

void TTreeNodes::detach(TTreeNode *Node)
{
    TTreeNode *parent = Node->FParent;
    // Requires Node to be attached; FIndex must be its real position in the parent's list.
    parent->FChildren.erase(parent->FChildren.begin() + Node->FIndex);
    for (size_t i = size_t(Node->FIndex); i < parent->FChildren.size(); ++i)
        parent->FChildren[i]->FIndex = int(i);
    // The detached node keeps its children; attach sets its index and levels again.
    Node->FParent = nullptr;
}

void TTreeNodes::ensureOrder() const
{
    if (FOrderValid)
        return;
    FOrder.clear();
    FOrder.reserve(size_t(FCount));
    // Children are pushed in reverse so the first child is popped first, which yields preorder.
    std::vector<TTreeNode *> pending(FRoot->FChildren.rbegin(), FRoot->FChildren.rend());
    while (!pending.empty()) {
        TTreeNode *n = pending.back();
        pending.pop_back();
        n->FAbsoluteIndex = int(FOrder.size());
        FOrder.push_back(n);
        pending.insert(pending.end(), n->FChildren.rbegin(), n->FChildren.rend());
    }
    FOrderValid = true;
}

void TTreeNodes::Delete(TTreeNode *Node)
{
    // Nodes of another tree and nodes already being deleted, for example through a delete from an
    // OnDeletion handler, are ignored.
    if (!Node || Node->FOwner != this || Node->FDeleting)
        return;
    // The deletion event sees the whole subtree still in place, children first.
    std::vector<TTreeNode *> order;
    // Each node of the subtree enters the list before its descendants and is marked as deleting,
    // which blocks re-entrant deletes and moves.
    for (std::vector<TTreeNode *> pending{Node}; !pending.empty();) {
        TTreeNode *n = pending.back();
        pending.pop_back();
        n->FDeleting = true;
        order.push_back(n);
        pending.insert(pending.end(), n->FChildren.begin(), n->FChildren.end());
    }
    const bool updating = FUpdateCount > 0;
    // The view gets one signal for the subtree root and removes the whole item subtree.
    if (!updating)
        Q_EMIT nodeAboutToBeDeleted(Node);
    // Walking the list backwards reports each node after all its descendants, while the parent
    // links are still intact.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        FOnDeletion(this, *it);

    // Removing the end of the depth-first order keeps the order list valid.
    const bool atEnd = FOrderValid && nothingFollows(Node);
    const int first = atEnd ? Node->FAbsoluteIndex : -1;
    if (Node->FParent)
        detach(Node);
    // If the selection lies inside the deleted subtree, it is cleared, and OnChange with null
    // fires only after the nodes are freed.
    bool selectionLost = false;
    for (TTreeNode *n : order) {
        if (n == FSelected) {
            FSelected = nullptr;
            selectionLost = true;
        }
    }
    FCount -= int(order.size());
    for (TTreeNode *n : order)
        delete n;
    if (atEnd)
        FOrder.resize(size_t(first));
    else
        invalidateOrder();
    // Outside an update, nodeAboutToBeDeleted above was the view's only notice.
    if (updating)
        FChangedInUpdate = true;
    if (selectionLost)
        FOnChange(this, nullptr);
}

void TTreeNodes::freeSubtree(TTreeNode *Node)
{
    for (TTreeNode *child : Node->FChildren)
        freeSubtree(child);
    delete Node;
}

void TTreeNodes::Clear()
{
    // Wrapping the loop in an update turns the per-node signals into one reset.
    BeginUpdate();
    while (!FRoot->FChildren.empty())
        Delete(FRoot->FChildren.back());
    EndUpdate();
}

void TTreeNodes::BeginUpdate()
{
    ++FUpdateCount;
}

void TTreeNodes::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (FUpdateCount == 0)
        return;
    // The reset comes only when the outermost update closes and something changed in it.
    if (--FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        Q_EMIT reset();
    }
}

void TTreeNodes::SetSelected(TTreeNode *Node)
{
    // A node from another tree is ignored.
    if (Node && Node->FOwner != this)
        return;
    if (FSelected == Node)
        return;
    FSelected = Node;
    if (FUpdateCount > 0)
        FChangedInUpdate = true;
    else
        Q_EMIT selectionChanged(Node);
    // OnChange fires even inside an update; only the view signal is deferred.
    FOnChange(this, Node);
}

void TTreeNodes::Assign(TPersistent *Source)
{
    auto *source = qobject_cast<TTreeNodes *>(Source);
    if (!source) {
        // Sources other than a node list go to the base class.
        TPersistent::Assign(Source);
        return;
    }
    if (source == this)
        return;
    BeginUpdate();
    Clear();
    // Copy in depth-first order: every node is appended after its parent, so the order list
    // stays valid.
    std::vector<std::pair<const TTreeNode *, TTreeNode *>> pending;
    // Each entry pairs a source node with the copy's parent, and null means top level. Pushing in
    // reverse makes copies be appended in depth-first order, so insertNode keeps the order list
    // valid.
    for (auto it = source->FRoot->FChildren.rbegin(); it != source->FRoot->FChildren.rend(); ++it)
        pending.emplace_back(*it, nullptr);
    while (!pending.empty()) {
        auto [from, parent] = pending.back();
        pending.pop_back();
        TTreeNode *copy = AddChildObject(parent, from->FText, from->FData);
        // Fields are set directly, without setters, because the update's reset repaints
        // everything.
        copy->FImageIndex = from->FImageIndex;
        copy->FSelectedIndex = from->FSelectedIndex;
        copy->FStateIndex = from->FStateIndex;
        copy->FOverlayIndex = from->FOverlayIndex;
        copy->FHasChildren = from->FHasChildren;
        copy->FExpanded = from->FExpanded;
        for (auto it = from->FChildren.rbegin(); it != from->FChildren.rend(); ++it)
            pending.emplace_back(*it, copy);
    }
    EndUpdate();
}

// The original's node data: a 32-bit count of top-level nodes, then per node a 32-bit size,
// that many bytes of its record (image, selected, state and overlay index, data pointer,
// child count, each 32 bits, then the text as a short string) and its children.
namespace {

// Six 32-bit fields take 24 bytes; the text length byte follows them.
constexpr int kNodeRecordFixed = 24;

void readNode(kiv::ByteCursor &c, TTreeNodes *nodes, TTreeNode *node, int depth)
{
    const qint32 size = c.i32();
    // The record must hold its fixed part and length byte, and fit in the bytes left. The depth
    // limit stops deeply nested data from exhausting the stack.
    if (size < kNodeRecordFixed + 1 || !c.has(size) || depth > 1000)
        throw EReadError(RTLConsts::SInvalidPropertyValue());
    const qsizetype start = c.pos();
    // Inside ReadData's update these setters only mark the change.
    node->SetImageIndex(c.i32());
    node->SetSelectedIndex(c.i32());
    node->SetStateIndex(c.i32());
    node->SetOverlayIndex(c.i32());
    c.u32(); // a data pointer of the program that wrote it: meaningless here
    const qint32 count = c.i32();
    const int length = c.u8();
    // The text must fit inside the record's stated size.
    if (kNodeRecordFixed + 1 + length > size)
        throw EReadError(RTLConsts::SInvalidPropertyValue());
    const QByteArrayView text = c.bytes(length);
    node->SetText(AnsiToString(text.data(), text.size()));
    // Jumping to the record's end skips any bytes the record holds beyond its text.
    c.seek(start + size);
    // Every child needs at least its record: a count beyond the bytes left is damage.
    if (count < 0 || qint64(count) * (4 + kNodeRecordFixed + 1) > c.remaining())
        throw EReadError(RTLConsts::SInvalidPropertyValue());
    for (qint32 i = 0; i < count; ++i)
        readNode(c, nodes, nodes->AddChild(node, QString()), depth + 1);
}

void writeNode(QByteArray &out, const TTreeNode *node)
{
    // Text is cut to 255 bytes so its length fits the single length byte.
    const QByteArray text = StringToAnsi(node->Text()).left(255);
    // The size covers the record after the size field, matching readNode's seek from the position
    // just after that field.
    kiv::putU32(out, quint32(kNodeRecordFixed + 1 + text.size()));
    kiv::putU32(out, quint32(node->ImageIndex()));
    kiv::putU32(out, quint32(node->SelectedIndex()));
    kiv::putU32(out, quint32(node->StateIndex()));
    kiv::putU32(out, quint32(node->OverlayIndex()));
    kiv::putU32(out, 0);
    kiv::putU32(out, quint32(node->Count()));
    out.append(char(text.size()));
    out.append(text);
    for (int i = 0; i < node->Count(); ++i)
        writeNode(out, node->Item(i));
}

} // namespace

void TTreeNodes::DefineProperties(TFiler *Filer)
{
    TPersistent::DefineProperties(Filer);
    // The property is written only when the tree has nodes.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray &data) { ReadData(data); },
        [this]() { return WriteData(); }, FCount > 0);
}

void TTreeNodes::ReadData(const QByteArray &data)
{
    BeginUpdate();
    // If parsing throws, EndUpdate still balances the count and resets the view to whatever was
    // read before the throw is passed on.
    try {
        Clear();
        kiv::ByteCursor c(data);
        const qint32 count = c.i32();
        // The top-level count gets the same byte check as a child count.
        if (c.failed() || count < 0 || qint64(count) * (4 + kNodeRecordFixed + 1) > c.remaining())
            throw EReadError(RTLConsts::SInvalidPropertyValue());
        for (qint32 i = 0; i < count; ++i)
            readNode(c, this, Add(nullptr, QString()), 0);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QByteArray TTreeNodes::WriteData() const
{
    QByteArray out;
    kiv::putU32(out, quint32(TopCount()));
    for (int i = 0; i < TopCount(); ++i)
        writeNode(out, TopItem(i));
    return out;
}

void TTreeNodes::changed(TTreeNode *Node)
{
    if (FUpdateCount > 0)
        FChangedInUpdate = true;
    else
        Q_EMIT nodeChanged(Node);
}

void TTreeNodes::structureChanged()
{
    if (FUpdateCount > 0)
        FChangedInUpdate = true;
    else
        Q_EMIT reset();
}

// ---------------------------------------------------------------------------------------------
// TCustomTreeView

namespace {

TTreeNode *nodeOf(const QTreeWidgetItem *item)
{
    // The item's UserRole data holds the node pointer stored by makeItem; a null item gives null.
    return item ? reinterpret_cast<TTreeNode *>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

} // namespace

TCustomTreeView::TCustomTreeView(TComponent *AOwner) : TNativeControl(AOwner), FItems(new TTreeNodes(this))
{
    FBorderStyle = bsSingle;
    FParentColor = false;
    FColor = clWindow;
    FControlStyle |= csClickEvents;
    SetBounds(0, 0, 121, 97);
    // Each model signal is handled by the view method that updates the matching item.
    QObject::connect(FItems, &TTreeNodes::nodeInserted, this, [this](TTreeNode *n) { nodeInserted(n); });
    QObject::connect(FItems, &TTreeNodes::nodeAboutToBeDeleted, this, [this](TTreeNode *n) { nodeAboutToBeDeleted(n); });
    QObject::connect(FItems, &TTreeNodes::nodeChanged, this, [this](TTreeNode *n) { updateItem(n); });
    QObject::connect(FItems, &TTreeNodes::nodeExpansionChanged, this, [this](TTreeNode *n) { expansionChanged(n); });
    QObject::connect(FItems, &TTreeNodes::selectionChanged, this, [this](TTreeNode *n) { selectionChanged(n); });
    QObject::connect(FItems, &TTreeNodes::reset, this, [this] { rebuild(); });
}

TCustomTreeView::~TCustomTreeView()
{
    // The widget goes before the nodes: no item may point at a freed node.
    FItemOf.clear();
    if (QWidget *w = NativeWidget())
        delete w;
}

QWidget *TCustomTreeView::CreateWidget()
{
    auto *tree = new QTreeWidget();
    tree->setFrameStyle(QFrame::NoFrame);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Widget signals flow back into the model; their handlers return early while WidgetUpdating is
    // true.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem *item) { widgetCurrentChanged(item); });
    QObject::connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { widgetExpanded(item, true); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) { widgetExpanded(item, false); });
    return tree;
}

void TCustomTreeView::applyOptions()
{
    auto *tree = qobject_cast<QTreeWidget *>(NativeWidget());
    if (!tree)
        return;
    tree->setIndentation(FIndent);
    // Root decorations appear only when both ShowRoot and ShowButtons are set.
    tree->setRootIsDecorated(FShowRoot && FShowButtons);
    tree->setItemsExpandable(true);
    tree->setMouseTracking(FHotTrack);
    tree->setAllColumnsShowFocus(FRowSelect);
    QPalette palette = tree->palette();
    // With HideSelection, the inactive highlight takes the base colours, so the selection
    // disappears without focus; otherwise the inactive highlight copies the active one.
    if (FHideSelection) {
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    } else {
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
    }
    tree->setPalette(palette);
}

void TCustomTreeView::rebuild()
{
    auto *tree = qobject_cast<QTreeWidget *>(NativeWidget());
    if (!tree)
        return;
    // The guard marks the widget changes below as the view's own, so the widget handlers ignore
    // them.
    TWidgetUpdate guard(this);
    FItemOf.clear();
    tree->clear();
    // The depth-first walk creates each parent's item before its children's items, so makeItem
    // always finds the parent item.
    for (TTreeNode *n = FItems->GetFirstNode(); n; n = n->GetNext())
        makeItem(n);
    // Expansion is applied once all items exist.
    for (auto it = FItemOf.constBegin(); it != FItemOf.constEnd(); ++it)
        it.value()->setExpanded(it.key()->Expanded());
    // A null selection gives a null item, which clears the current item.
    tree->setCurrentItem(itemFor(FItems->Selected()));
    applyOptions();
}

QTreeWidgetItem *TCustomTreeView::makeItem(TTreeNode *node)
{
    auto *tree = qobject_cast<QTreeWidget *>(NativeWidget());
    QTreeWidgetItem *parentItem = node->Parent() ? itemFor(node->Parent()) : tree->invisibleRootItem();
    if (!parentItem)
        return nullptr;
    auto *item = new QTreeWidgetItem();
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    // The item goes in at the node's sibling index, so the widget order matches the model.
    parentItem->insertChild(node->Index(), item);
    FItemOf.insert(node, item);
    updateItem(node);
    return item;
}

void TCustomTreeView::updateItem(TTreeNode *node)
{
    QTreeWidgetItem *item = itemFor(node);
    if (!item)
        return;
    TWidgetUpdate guard(this);
    item->setText(0, node->Text());
    item->setChildIndicatorPolicy(node->HasChildren() ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // A selected node shows SelectedIndex when it is set, otherwise ImageIndex; for example,
    // ImageIndex 2 with SelectedIndex -1 shows image 2.
    const int index = node->Selected() && node->SelectedIndex() >= 0 ? node->SelectedIndex() : node->ImageIndex();
    TCustomImageList *images = imageList();
    // A missing list or an out-of-range index clears the icon.
    if (images && index >= 0 && index < images->Count())
        item->setIcon(0, QIcon(QPixmap::fromImage(images->ImageAt(index))));
    else
        item->setIcon(0, QIcon());
}

void TCustomTreeView::nodeInserted(TTreeNode *node)
{
    if (!NativeWidget())
        return;
    TWidgetUpdate guard(this);
    makeItem(node);
    // The parent is refreshed so that its child indicator appears.
    if (TTreeNode *parent = node->Parent())
        updateItem(parent);
}

void TCustomTreeView::nodeAboutToBeDeleted(TTreeNode *node)
{
    QTreeWidgetItem *item = itemFor(node);
    if (!item)
        return;
    TWidgetUpdate guard(this);
    // Map entries for the whole item subtree are removed before delete item frees the child items
    // with it.
    std::vector<QTreeWidgetItem *> pending{item};
    while (!pending.empty()) {
        QTreeWidgetItem *i = pending.back();
        pending.pop_back();
        FItemOf.remove(nodeOf(i));
        for (int c = 0; c < i->childCount(); ++c)
            pending.push_back(i->child(c));
    }
    delete item;
}

void TCustomTreeView::selectionChanged(TTreeNode *node)
{
    auto *tree = qobject_cast<QTreeWidget *>(NativeWidget());
    if (!tree)
        return;
    TWidgetUpdate guard(this);
    tree->setCurrentItem(itemFor(node));
}

void TCustomTreeView::expansionChanged(TTreeNode *node)
{
    if (QTreeWidgetItem *item = itemFor(node)) {
        TWidgetUpdate guard(this);
        item->setExpanded(node->Expanded());
    }
}

void TCustomTreeView::widgetCurrentChanged(QTreeWidgetItem *item)
{
    if (WidgetUpdating())
        return;
    TTreeNode *node = nodeOf(item);
    bool allow = true;
    // OnChanging may refuse; the widget's current item is then put back to the model's selection.
    FOnChanging(this, node, allow);
    if (!allow) {
        TWidgetUpdate guard(this);
        qobject_cast<QTreeWidget *>(NativeWidget())->setCurrentItem(itemFor(FItems->Selected()));
        return;
    }
    TTreeNode *old = FItems->Selected();
    // SetSelected emits selectionChanged, which sets the current item under a guard. The old and
    // new nodes are refreshed because their icons depend on selection.
    FItems->SetSelected(node);
    if (old)
        updateItem(old);
    if (node)
        updateItem(node);
    // AutoExpand opens only the newly selected node, not its subtree.
    if (FAutoExpand && node)
        node->Expand(false);
}

void TCustomTreeView::widgetExpanded(QTreeWidgetItem *item, bool expanded)
{
    if (WidgetUpdating())
        return;
    TTreeNode *node = nodeOf(item);
    if (!node)
        return;
    bool allow = true;
    if (expanded)
        FOnExpanding(this, node, allow);
    else
        FOnCollapsing(this, node, allow);
    if (!allow) {
        TWidgetUpdate guard(this);
        // A refusal reverts the widget item to its previous state.
        item->setExpanded(!expanded);
        return;
    }
    {
        // The guard stops expansionChanged, reached through the model signal, from echoing back
        // into this handler.
        TWidgetUpdate guard(this);
        node->SetExpanded(expanded);
    }
    if (expanded)
        FOnExpanded(this, node);
    else
        FOnCollapsed(this, node);
}

TTreeNode *TCustomTreeView::GetNodeAt(int X, int Y) const
{
    auto *tree = qobject_cast<QTreeWidget *>(NativeWidget());
    return tree ? nodeOf(tree->itemAt(X, Y)) : nullptr;
}

void TCustomTreeView::FullExpand()
{
    // The update bracket turns the recursive expansion into one reset and rebuild.
    FItems->BeginUpdate();
    for (int i = 0; i < FItems->TopCount(); ++i)
        FItems->TopItem(i)->Expand(true);
    FItems->EndUpdate();
}

void TCustomTreeView::FullCollapse()
{
    FItems->BeginUpdate();
    for (int i = 0; i < FItems->TopCount(); ++i)
        FItems->TopItem(i)->Collapse(true);
    FItems->EndUpdate();
}

void TCustomTreeView::SetHideSelection(bool v)
{
    FHideSelection = v;
    applyOptions();
}

void TCustomTreeView::SetHotTrack(bool v)
{
    FHotTrack = v;
    applyOptions();
}

TComponent *TCustomTreeView::Images() const
{
    return FImages.data();
}

TCustomImageList *TCustomTreeView::imageList() const
{
    return qobject_cast<TCustomImageList *>(FImages.data());
}

void TCustomTreeView::SetImages(TComponent *v)
{
    // The free notification on the old list is removed before the list is replaced.
    if (FImages)
        FImages->RemoveFreeNotification(this);
    // A component that is not an image list is stored as null.
    FImages = qobject_cast<TCustomImageList *>(v);
    if (FImages)
        FImages->FreeNotification(this);
    // The rebuild redraws every icon with the new list.
    rebuild();
}

TComponent *TCustomTreeView::StateImages() const
{
    return FStateImages.data();
}

void TCustomTreeView::SetStateImages(TComponent *v)
{
    if (FStateImages)
        FStateImages->RemoveFreeNotification(this);
    FStateImages = qobject_cast<TCustomImageList *>(v);
    if (FStateImages)
        FStateImages->FreeNotification(this);
}

void TCustomTreeView::Notification(TComponent *AComponent, TOperation Operation)
{
    TNativeControl::Notification(AComponent, Operation);
    // A freed list is forgotten and, for Images, the icons are redrawn without it.
    if (Operation == opRemove) {
        if (AComponent == FImages.data()) {
            FImages = nullptr;
            rebuild();
        }
        if (AComponent == FStateImages.data())
            FStateImages = nullptr;
    }
}

void TCustomTreeView::SetIndent(int v)
{
    FIndent = v;
    applyOptions();
}

void TCustomTreeView::SetRowSelect(bool v)
{
    FRowSelect = v;
    applyOptions();
}

void TCustomTreeView::SetShowButtons(bool v)
{
    FShowButtons = v;
    applyOptions();
}

void TCustomTreeView::SetShowRoot(bool v)
{
    FShowRoot = v;
    applyOptions();
}

TTreeView::TTreeView(TComponent *AOwner) : TCustomTreeView(AOwner) {}

KIV_REGISTER_CLASSES(TTreeView)

#include "moc_ComCtrls.cpp"
