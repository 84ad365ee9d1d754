/*
 * Tests the tree-node model: building, navigation, moving and deleting nodes, deletion and change
 * events, selection and expansion, update batching of view signals, and Assign. After each change,
 * the walk and expectConsistent helpers rebuild the depth-first order from parent, child and
 * sibling links alone. They then compare it with the cached absolute indices, levels, Item lookups
 * and GetNext/GetPrev, so stale caches show up right after the change that caused them.
 */
#include "vcl/ComCtrls.h"

#include <gtest/gtest.h>

namespace {

// Depth-first walk through the structure only (parent, first child, next sibling), to check
// the cached absolute indices and levels against.
std::vector<TTreeNode *> walk(const TTreeNodes &nodes)
{
    std::vector<TTreeNode *> out;
    std::vector<TTreeNode *> pending;
    // Top-level nodes are inserted at the front, so the first one ends up at the back of the stack
    // and is popped first.
    for (TTreeNode *n = nodes.GetFirstNode(); n; n = n->getNextSibling())
        pending.insert(pending.begin(), n);
    while (!pending.empty()) {
        TTreeNode *n = pending.back();
        pending.pop_back();
        out.push_back(n);
        std::vector<TTreeNode *> children;
        for (TTreeNode *c = n->getFirstChild(); c; c = c->getNextSibling())
            children.push_back(c);
        // Children are pushed in reverse, so the first child is popped next. This gives preorder:
        // each node, then its whole subtree, then its next sibling.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return out;
}

void expectConsistent(const TTreeNodes &nodes)
{
    const std::vector<TTreeNode *> order = walk(nodes);
    ASSERT_EQ(int(order.size()), nodes.Count());
    for (size_t i = 0; i < order.size(); ++i) {
        TTreeNode *n = order[i];
        EXPECT_EQ(n->AbsoluteIndex(), int(i)) << n->Text().toStdString();
        EXPECT_EQ(nodes.Item(int(i)), n);
        int level = 0;
        for (TTreeNode *p = n->Parent(); p; p = p->Parent())
            ++level;
        EXPECT_EQ(n->Level(), level) << n->Text().toStdString();
        // Index is the position among the siblings, looked up through the parent, or through
        // TopItem for a top-level node.
        EXPECT_EQ(n->Parent() ? n->Parent()->Item(n->Index()) : nodes.TopItem(n->Index()), n);
        EXPECT_EQ(n->GetNext(), i + 1 < order.size() ? order[i + 1] : nullptr);
        EXPECT_EQ(n->GetPrev(), i > 0 ? order[i - 1] : nullptr);
    }
}

QStringList texts(const TTreeNodes &nodes)
{
    QStringList out;
    // Each entry is prefixed with one dot per level, so a single list shows both order and depth.
    for (int i = 0; i < nodes.Count(); ++i)
        out << QString(nodes.Item(i)->Level(), QLatin1Char('.')) + nodes.Item(i)->Text();
    return out;
}

} // namespace

TEST(TreeNodes, BuildsAndNavigatesLikeTheFrameworkTree)
{
    TTreeNodes nodes;
    TTreeNode *project = nodes.Add(nullptr, "Projekt");
    TTreeNode *page1 = nodes.AddChild(project, "Seite 1");
    nodes.AddChild(page1, "Seite 1.1");
    TTreeNode *page2 = nodes.AddChild(project, "Seite 2");
    // AddChildFirst puts Seite 0 before Seite 1. Insert(page2) places Seite 1b just before Seite
    // 2. AddFirst(project) adds Vorne as a top-level node before Projekt. Add(page1) appends Seite
    // 3 as the last sibling of page1.
    nodes.AddChildFirst(project, "Seite 0");
    nodes.Insert(page2, "Seite 1b");
    nodes.AddFirst(project, "Vorne");
    nodes.Add(page1, "Seite 3");
    nodes.AddChildFirst(page1, "Seite 1.0");

    EXPECT_EQ(texts(nodes), QStringList({"Vorne", "Projekt", ".Seite 0", ".Seite 1", "..Seite 1.0", "..Seite 1.1",
                                         ".Seite 1b", ".Seite 2", ".Seite 3"}));
    EXPECT_EQ(nodes.Count(), 9);
    EXPECT_EQ(project->Count(), 5);
    EXPECT_EQ(page1->Index(), 1);
    EXPECT_EQ(project->getFirstChild()->Text(), "Seite 0");
    EXPECT_EQ(page1->getNextSibling()->Text(), "Seite 1b");
    EXPECT_EQ(project->getPrevSibling()->Text(), "Vorne");
    EXPECT_EQ(page1->getFirstChild()->Parent(), page1);
    EXPECT_EQ(project->Parent(), nullptr);
    EXPECT_TRUE(page1->getFirstChild()->HasAsParent(project));
    EXPECT_FALSE(project->HasAsParent(page1));
    // Item returns nullptr for indices outside 0..Count-1, rather than failing.
    EXPECT_EQ(nodes.Item(9), nullptr);
    EXPECT_EQ(nodes.Item(-1), nullptr);
    expectConsistent(nodes);
}

TEST(TreeNodes, IndexAndLevelStayRightThroughEveryKindOfChange)
{
    TTreeNodes nodes;
    TTreeNode *a = nodes.Add(nullptr, "a");
    TTreeNode *b = nodes.Add(nullptr, "b");
    // The order is a, a0, a0x, a1, a1x, a2, a2x, b, b0, b1, b2, so Item(2) below is a0x.
    for (int i = 0; i < 3; ++i) {
        TTreeNode *c = nodes.AddChild(a, QStringLiteral("a%1").arg(i));
        nodes.AddChild(c, QStringLiteral("a%1x").arg(i));
        nodes.AddChild(b, QStringLiteral("b%1").arg(i));
    }
    expectConsistent(nodes);

    nodes.Item(2)->Delete(); // a0x: a leaf in the middle
    expectConsistent(nodes);
    nodes.Delete(b->GetLastChild()); // the last node
    expectConsistent(nodes);
    // a1 moves with its child a1x under b as b's first child, which moves both nodes down and
    // shifts every index in between.
    a->Item(1)->MoveTo(b, naAddChildFirst); // subtree one level deeper elsewhere
    EXPECT_EQ(texts(nodes), QStringList({"a", ".a0", ".a2", "..a2x", "b", ".a1", "..a1x", ".b0", ".b1"}));
    expectConsistent(nodes);
    // naInsert puts b, with its subtree, just before a at the top level.
    b->MoveTo(a, naInsert);
    expectConsistent(nodes);
    // Moving a node under its own descendant would form a cycle, so the tree must stay as it was.
    a->MoveTo(a->getFirstChild(), naAddChild); // into its own subtree: refused
    expectConsistent(nodes);
    // b's first child is now a1, so this removes a1x.
    b->Item(0)->DeleteChildren();
    expectConsistent(nodes);
    nodes.InsertObject(a->getFirstChild(), "new", nullptr);
    expectConsistent(nodes);
    nodes.Clear();
    EXPECT_EQ(nodes.Count(), 0);
    EXPECT_EQ(nodes.GetFirstNode(), nullptr);
    nodes.Add(nullptr, "again");
    expectConsistent(nodes);
}

TEST(TreeNodes, DeletionEventSeesEveryNodeChildrenFirstAndClearsSelection)
{
    TTreeNodes nodes;
    TObject owned;
    TTreeNode *root = nodes.AddObject(nullptr, "root", &owned);
    TTreeNode *child = nodes.AddChild(root, "child");
    nodes.AddChild(child, "grandchild");
    nodes.Add(root, "other");
    child->SetSelected(true);
    EXPECT_EQ(nodes.Selected(), child);

    QStringList deleted;
    QStringList changes;
    // Children are reported before their parents, while the parent is still attached. The nested
    // Delete must do nothing because the node is already being deleted.
    nodes.OnDeletion() = [&](TObject *sender, TTreeNode *node) {
        EXPECT_EQ(sender, &nodes);
        deleted << node->Text() + (node->Parent() ? "<" + node->Parent()->Text() : QString());
        EXPECT_TRUE(node->Deleting());
        node->Delete(); // deleting a node that is already going is ignored
    };
    nodes.OnChange() = [&](TObject *, TTreeNode *node) { changes << (node ? node->Text() : QStringLiteral("-")); };
    root->Delete();
    EXPECT_EQ(deleted, QStringList({"grandchild<child", "child<root", "root"}));
    EXPECT_EQ(nodes.Selected(), nullptr);
    // Removing the selected node clears the selection and fires OnChange once, with a null node.
    EXPECT_EQ(changes, QStringList({"-"}));
    EXPECT_EQ(nodes.Count(), 1);
    expectConsistent(nodes);

    deleted.clear();
    nodes.Clear();
    // Clear also fires the deletion event, here for other, the only node left.
    EXPECT_EQ(deleted, QStringList({"other"}));
}

TEST(TreeNodes, ContentSelectionAndExpansion)
{
    TTreeNodes nodes;
    TTreeNode *a = nodes.Add(nullptr, "a");
    TTreeNode *leaf = nodes.AddChild(a, "leaf");
    leaf->SetImageIndex(3);
    leaf->SetSelectedIndex(4);
    leaf->SetStateIndex(1);
    leaf->SetOverlayIndex(2);
    TObject data;
    leaf->SetData(&data);
    EXPECT_EQ(leaf->ImageIndex(), 3);
    EXPECT_EQ(leaf->SelectedIndex(), 4);
    EXPECT_EQ(leaf->Data(), &data);
    EXPECT_EQ(a->ImageIndex(), -1);

    EXPECT_FALSE(leaf->IsVisible());
    // A node without children cannot be expanded, so the flag stays false.
    leaf->SetExpanded(true); // nothing to expand
    EXPECT_FALSE(leaf->Expanded());
    a->Expand(true);
    EXPECT_TRUE(a->Expanded());
    // A node counts as visible only when its ancestors are expanded.
    EXPECT_TRUE(leaf->IsVisible());
    a->Collapse(false);
    EXPECT_FALSE(leaf->IsVisible());

    leaf->SetSelected(true);
    // Only one node is selected at a time, so selecting a deselects leaf.
    a->SetSelected(true);
    EXPECT_FALSE(leaf->Selected());
    EXPECT_TRUE(a->Selected());
    a->SetSelected(false);
    EXPECT_EQ(nodes.Selected(), nullptr);
}

TEST(TreeNodes, ViewIsToldOfChangesAndOfUpdatesOnlyOnce)
{
    TTreeNodes nodes;
    int inserted = 0, changed = 0, resets = 0;
    QObject::connect(&nodes, &TTreeNodes::nodeInserted, [&] { ++inserted; });
    QObject::connect(&nodes, &TTreeNodes::nodeChanged, [&] { ++changed; });
    QObject::connect(&nodes, &TTreeNodes::reset, [&] { ++resets; });
    TTreeNode *a = nodes.Add(nullptr, "a");
    a->SetText("A");
    // Setting the same text again sends no second nodeChanged.
    a->SetText("A");
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(changed, 1);

    nodes.BeginUpdate();
    // Updates nest, and the view gets a single reset only when the outermost EndUpdate runs. No
    // insert or change signals are sent while updating.
    nodes.BeginUpdate();
    for (int i = 0; i < 50; ++i)
        nodes.AddChild(a, QString::number(i));
    a->SetText("x");
    nodes.EndUpdate();
    EXPECT_EQ(resets, 0);
    nodes.EndUpdate();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(resets, 1);
}

TEST(TreeNodes, AssignCopiesStructureAndContent)
{
    TTreeNodes source;
    TTreeNode *a = source.Add(nullptr, "a");
    TTreeNode *b = source.AddChild(a, "b");
    b->SetImageIndex(5);
    source.AddChild(b, "c");
    source.Add(nullptr, "d");
    a->Expand(false);
    TTreeNodes copy;
    copy.Add(nullptr, "old");
    // Assign replaces the old content, and copies image indices and expanded state along with the
    // structure.
    copy.Assign(&source);
    EXPECT_EQ(texts(copy), texts(source));
    EXPECT_EQ(copy.Item(1)->ImageIndex(), 5);
    EXPECT_TRUE(copy.Item(0)->Expanded());
    expectConsistent(copy);
}

TEST(TreeNodes, TenThousandNodesLoadedDepthFirst)
{
    // Loaded as a tree file is: every node right after its parent's earlier descendants.
    TTreeNodes nodes;
    // The update bracket sends one reset instead of thousands of insert signals while the nodes
    // are added.
    nodes.BeginUpdate();
    for (int i = 0; i < 10; ++i) {
        TTreeNode *top = nodes.Add(nullptr, QString::number(i));
        for (int j = 0; j < 30; ++j) {
            TTreeNode *mid = nodes.AddChild(top, QString::number(j));
            for (int k = 0; k < 32; ++k)
                nodes.AddChild(mid, QString::number(k));
        }
    }
    nodes.EndUpdate();
    ASSERT_EQ(nodes.Count(), 10 + 300 + 9600);
    expectConsistent(nodes);
    // 9909 is the last index among 9910 nodes, so this is the last leaf of the last branch, with
    // level 2 and text 31.
    EXPECT_EQ(nodes.Item(9909)->Level(), 2);
    EXPECT_EQ(nodes.Item(9909)->Text(), "31");
}
