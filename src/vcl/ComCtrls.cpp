#include "ComCtrls.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TTreeNode

TTreeNode *TTreeNode::Parent() const
{
    return FParent && FParent != FOwner->FRoot ? FParent : nullptr;
}

int TTreeNode::AbsoluteIndex() const
{
    FOwner->ensureOrder();
    return FAbsoluteIndex;
}

TTreeNode *TTreeNode::Item(int Index) const
{
    return Index >= 0 && Index < Count() ? FChildren[size_t(Index)] : nullptr;
}

TTreeNode *TTreeNode::getNextSibling() const
{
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
    while (!prev->FChildren.empty())
        prev = prev->FChildren.back();
    return prev;
}

bool TTreeNode::HasAsParent(const TTreeNode *Value) const
{
    if (!Value)
        return false;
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
    if (Value)
        FOwner->SetSelected(this);
    else if (Selected())
        FOwner->SetSelected(nullptr);
}

void TTreeNode::SetExpanded(bool Value)
{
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
    while (!FChildren.empty())
        FOwner->Delete(FChildren.back());
}

void TTreeNode::MoveTo(TTreeNode *Destination, TNodeAttachMode Mode)
{
    if (Destination == this || (Destination && Destination->HasAsParent(this)) || FDeleting)
        return;
    TTreeNodes *nodes = FOwner;
    TTreeNode *parent = nullptr;
    int position = 0;
    nodes->detach(this);
    switch (Mode) {
    case naAdd:
    case naAddFirst:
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
        position = Destination ? Destination->FIndex : 0;
        break;
    }
    nodes->attach(this, parent, position);
    nodes->invalidateOrder();
    nodes->structureChanged();
}

// ---------------------------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::TTreeNodes(QObject *AOwner)
    : TPersistent(AOwner), FOwner(AOwner), FRoot(new TTreeNode(this))
{
}

TTreeNodes::~TTreeNodes()
{
    // Freed silently: a tree going away does not report each node.
    for (TTreeNode *child : FRoot->FChildren)
        freeSubtree(child);
    delete FRoot;
}

TTreeNode *TTreeNodes::Item(int AbsoluteIndex) const
{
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
    for (const TTreeNode *n = Node; n != FRoot; n = n->FParent)
        if (n->FIndex + 1 < int(n->FParent->FChildren.size()))
            return false;
    return true;
}

void TTreeNodes::attach(TTreeNode *Node, TTreeNode *Parent, int Position)
{
    Position = std::clamp(Position, 0, Parent->Count());
    Parent->FChildren.insert(Parent->FChildren.begin() + Position, Node);
    Node->FParent = Parent;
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
    parent->FChildren.erase(parent->FChildren.begin() + Node->FIndex);
    for (size_t i = size_t(Node->FIndex); i < parent->FChildren.size(); ++i)
        parent->FChildren[i]->FIndex = int(i);
    Node->FParent = nullptr;
}

void TTreeNodes::ensureOrder() const
{
    if (FOrderValid)
        return;
    FOrder.clear();
    FOrder.reserve(size_t(FCount));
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
    if (!Node || Node->FOwner != this || Node->FDeleting)
        return;
    // The deletion event sees the whole subtree still in place, children first.
    std::vector<TTreeNode *> order;
    for (std::vector<TTreeNode *> pending{Node}; !pending.empty();) {
        TTreeNode *n = pending.back();
        pending.pop_back();
        n->FDeleting = true;
        order.push_back(n);
        pending.insert(pending.end(), n->FChildren.begin(), n->FChildren.end());
    }
    const bool updating = FUpdateCount > 0;
    if (!updating)
        Q_EMIT nodeAboutToBeDeleted(Node);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        FOnDeletion(this, *it);

    // Removing the end of the depth-first order keeps the order list valid.
    const bool atEnd = FOrderValid && nothingFollows(Node);
    const int first = atEnd ? Node->FAbsoluteIndex : -1;
    if (Node->FParent)
        detach(Node);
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
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        Q_EMIT reset();
    }
}

void TTreeNodes::SetSelected(TTreeNode *Node)
{
    if (Node && Node->FOwner != this)
        return;
    if (FSelected == Node)
        return;
    FSelected = Node;
    if (FUpdateCount > 0)
        FChangedInUpdate = true;
    else
        Q_EMIT selectionChanged(Node);
    FOnChange(this, Node);
}

void TTreeNodes::Assign(TPersistent *Source)
{
    auto *source = qobject_cast<TTreeNodes *>(Source);
    if (!source) {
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
    for (auto it = source->FRoot->FChildren.rbegin(); it != source->FRoot->FChildren.rend(); ++it)
        pending.emplace_back(*it, nullptr);
    while (!pending.empty()) {
        auto [from, parent] = pending.back();
        pending.pop_back();
        TTreeNode *copy = AddChildObject(parent, from->FText, from->FData);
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

#include "moc_ComCtrls.cpp"
