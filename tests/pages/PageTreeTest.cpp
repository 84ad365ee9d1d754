// Look-ups of pages in the page tree: by name, by key with every search model and level rule,
// and the AICC index; and the same on a tree read as the player reads it, with its pages kept as
// stored until they are wanted.
#include "PageTestSupport.h"

#include "objects/KivProjectTree.h"
#include "objects/KivStoredPage.h"
#include "projectfiles/KivStream.h"
#include "vcl/Dialogs.h"

#include <gtest/gtest.h>

namespace {

// Absolute order and levels:
//  0 Root          (level 0)
//  1   Intro  K=A  (1)
//  2   Block1 K=B  (1, block)
//  3     P1   K=A  (2)
//  4     P2   K=C  (2)
//  5       Deep K=B (3)
//  6     P3   K=A  (2)
//  7   Block2 K=C  (1, block)
//  8     U1   K=A  (2, unit)
//  9     U2   K=D  (2, unit)
// 10     U3   K=B  (2, unit)
// 11       Q  K=A  (3)
struct Tree : TTreeBuilder
{
    Tree()
    {
        Add(0, "Root");
        Add(1, "Intro", "A");
        Add(1, "Block1", "B", ptBlock);
        Add(2, "P1", "A");
        Add(2, "P2", "C");
        Add(3, "Deep", "B");
        Add(2, "P3", "A");
        Add(1, "Block2", "C", ptBlock);
        Add(2, "U1", "A", ptAU);
        Add(2, "U2", "D", ptAU);
        Add(2, "U3", "B", ptAU);
        Add(3, "Q", "A");
    }
};

QString nameOf(const TKivPage *page)
{
    return page ? page->KivName() : QStringLiteral("-");
}

} // namespace

TEST(PageTree, GetPageNameFindsNamesAndPageIdsIgnoringCase)
{
    Tree tree;
    tree.Page("P2")->SetID(12);
    TKivPage *from = tree.Page("Deep");
    EXPECT_EQ(nameOf(from->GetPageName("block2")), "Block2");
    EXPECT_EQ(nameOf(from->GetPageName("pid:12")), "P2");
    EXPECT_EQ(nameOf(from->GetPageName("PID:12")), "P2");
    EXPECT_EQ(from->GetPageName("Nowhere"), nullptr);
    // The root (index 0) is never a target.
    EXPECT_EQ(from->GetPageName("Root"), nullptr);
    // The first match in tree order wins.
    tree.Page("Q")->SetKivName("Intro");
    EXPECT_EQ(from->GetPageName("Intro"), tree.Page("Intro"));
    // Without a node there is nothing to search.
    TKivPage loose;
    EXPECT_EQ(loose.GetPageName("Intro"), nullptr);
}

namespace {

// GetPageKey from a page of Tree: key, search model, level rule and the page found ("-": none).
struct KeyCase
{
    const char *from;
    const char *key;
    TKivPageKeySearch search;
    TKivPageKeyLevels levels;
    const char *expected;
};
const KeyCase keyCases[] = {
    // From the beginning every level rule applies to the walk from node 1.
    {"P2", "B", pksBeginning, pklAll, "Block1"},
    {"P2", "D", pksBeginning, pklAU, "U2"},
    {"P2", "D", pksBeginning, pklBlock, "U2"},
    {"P2", "D", pksBeginning, pklBlock2, "U2"},
    // Node 1 lies nearer the root than P2: the same-level walk stops at once.
    {"P2", "A", pksBeginning, pklSame, "-"},
    {"Intro", "B", pksBeginning, pklSame, "Block1"},
    // Forward starts after the page; the same level ends where the level rises.
    {"P1", "A", pksForward, pklSame, "P3"},
    {"P3", "A", pksForward, pklSame, "-"},
    {"P1", "B", pksForward, pklSameHigher, "Deep"},
    {"P1", "C", pksForward, pklSameHigher, "P2"},
    {"P3", "C", pksForward, pklSameHigher, "-"},
    // Same or lower: the level sinks with the walk and then accepts only that level or lower.
    {"Deep", "A", pksForward, pklSameLower, "P3"},
    {"Deep", "D", pksForward, pklSameLower, "-"},
    {"Deep", "C", pksForward, pklSameLower, "Block2"},
    // Backward starts before the page.
    {"P3", "A", pksBackward, pklAll, "P1"},
    {"P3", "C", pksBackward, pklSame, "P2"},
    {"Deep", "A", pksBackward, pklSame, "-"},
    // Backward through the tree: the page itself, then only its ancestors.
    {"Deep", "B", pksBackward, pklTree, "Deep"},
    {"Deep", "C", pksBackward, pklTree, "P2"},
    {"Deep", "D", pksBackward, pklTree, "-"},
    {"P3", "C", pksBackward, pklTree, "-"},
    {"Q", "B", pksBackward, pklTree, "U3"},
    {"Q", "C", pksBackward, pklTree, "Block2"},
    // Tree with another search: from the page itself, ending where the level rises.
    {"P2", "C", pksForward, pklTree, "P2"},
    {"P2", "A", pksForward, pklTree, "P3"},
    {"P3", "C", pksForward, pklTree, "-"},
    // Level: from the first sibling.
    {"P3", "A", pksLevel, pklSame, "P1"},
    {"U3", "D", pksLevel, pklSame, "U2"},
    {"Intro", "C", pksLevel, pklAll, "P2"},
};

} // namespace

TEST(PageTree, GetPageKeyFollowsSearchModelAndLevelRule)
{
    Tree tree;
    for (const KeyCase &c : keyCases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.key + " " + std::to_string(c.search) + " " + std::to_string(c.levels));
        EXPECT_EQ(nameOf(tree.Page(c.from)->GetPageKey(c.key, c.search, c.levels)), QString::fromLatin1(c.expected));
    }
}

TEST(PageTree, AiccIndexNumbersBlocksAndUnitsInsideTheirBlock)
{
    Tree tree;
    EXPECT_EQ(tree.Page("Root")->AICCIndexStr(), "");
    EXPECT_EQ(tree.Page("Intro")->AICCIndexStr(), "");
    // A block without an enclosing block is 1.; a plain page carries its page's index.
    EXPECT_EQ(tree.Page("Block1")->AICCIndexStr(), "1.");
    EXPECT_EQ(tree.Page("P2")->AICCIndexStr(), "1.");
    EXPECT_EQ(tree.Page("Deep")->AICCIndexStr(), "1.");
    // Block1 lies on Block2's own level: Block2 has no enclosing block either.
    EXPECT_EQ(tree.Page("Block2")->AICCIndexStr(), "1.");
    // Units count among the blocks and units of their block.
    EXPECT_EQ(tree.Page("U1")->AICCIndexStr(), "1.1.");
    EXPECT_EQ(tree.Page("U2")->AICCIndexStr(), "1.2.");
    EXPECT_EQ(tree.Page("U3")->AICCIndexStr(), "1.3.");
    EXPECT_EQ(tree.Page("Q")->AICCIndexStr(), "1.3.");
    TKivPage loose;
    EXPECT_EQ(loose.AICCIndexStr(), "");
}

TEST(PageTree, AiccIndexSkipsTheSubtreesOfEarlierBlocks)
{
    TTreeBuilder tree;
    tree.Add(0, "Root");
    tree.Add(1, "Outer", "", ptBlock);
    tree.Add(2, "Inner1", "", ptBlock);
    tree.Add(3, "Unit", "", ptAU); // inside Inner1: does not count for Inner2's siblings
    tree.Add(2, "Page", "");
    tree.Add(2, "Inner2", "", ptBlock);
    tree.Add(2, "Unit2", "", ptAU);
    EXPECT_EQ(tree.Page("Inner1")->AICCIndexStr(), "1.1.");
    EXPECT_EQ(tree.Page("Unit")->AICCIndexStr(), "1.1.1.");
    EXPECT_EQ(tree.Page("Inner2")->AICCIndexStr(), "1.2.");
    EXPECT_EQ(tree.Page("Unit2")->AICCIndexStr(), "1.3.");
}

TEST(PageTree, NameAndTypeAreMirroredInTheNode)
{
    Tree tree;
    TKivPage *page = tree.Page("P1");
    page->Node()->SetText("Renamed");
    EXPECT_EQ(page->KivName(), "Renamed");
    page->SetKivName("Again");
    EXPECT_EQ(page->Node()->Text(), "Again");
    page->SetPageType(ptAU);
    EXPECT_EQ(page->Node()->ImageIndex(), 4);
    EXPECT_EQ(page->Node()->SelectedIndex(), 4);
    page->SetPageType(ptBlock);
    EXPECT_EQ(page->Node()->ImageIndex(), 3);
}

TEST(PageTree, AnInstanceSharesItsTreePagesNodeAndLosesItWithThatPage)
{
    auto nodes = std::make_unique<TTreeNodes>();
    auto *treePage = new TKivPage();
    TTreeNode *node = nodes->AddChildObject(nullptr, "Root", treePage);
    treePage->SetNode(node);
    nodes->OnDeletion() = [](TObject *, TTreeNode *n) { delete n->Data(); };
    TKivPage instance;
    instance.SetNode(treePage->Node());
    EXPECT_EQ(instance.Node(), node);
    nodes->Clear();
    EXPECT_EQ(instance.Node(), nullptr);
    EXPECT_EQ(instance.GetPageName("Root"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Stored pages

namespace {

// The tree file of a tree of pages.
QByteArray treeFileOf(const TTreeNodes &Nodes)
{
    auto nodeOf = [](auto &self, TTreeNode *node) -> TKivTreeFileNode {
        TKivTreeFileNode stored{node->Text(), ComponentBlockBytes(qobject_cast<TComponent *>(node->Data())).mid(4), {}};
        for (int i = 0; i < node->Count(); ++i)
            stored.Children.append(self(self, node->Item(i)));
        return stored;
    };
    QList<TKivTreeFileNode> top;
    for (TTreeNode *node = Nodes.GetFirstNode(); node; node = node->getNextSibling())
        top.append(nodeOf(nodeOf, node));
    return WriteTreeFile(top);
}

// Tree with distinct IDs and a few modes set, and the same tree read as the player reads it.
struct StoredTree
{
    Tree Made;
    TKivOwningTreeNodes Nodes;

    StoredTree()
    {
        for (int i = 0; i < Made.Pages.size(); ++i)
            Made.Pages[i]->SetID(100 + i);
        Made.Page("P2")->GetKivObject()->SetVisibleMode(tvmExercise);
        Made.Page("U2")->GetKivObject()->SetVisibleMode(tvmSolution);
        Made.Page("Q")->SetPlayMode(tpmPresentation);
        LoadStoredTreeFromBytes(treeFileOf(*Made.Nodes), &Nodes);
    }
    TTreeNode *Node(const QString &Name) const
    {
        for (int i = 0; i < Nodes.Count(); ++i)
            if (Nodes.Item(i)->Text() == Name)
                return Nodes.Item(i);
        return nullptr;
    }
    int MadePages() const
    {
        int made = 0;
        for (int i = 0; i < Nodes.Count(); ++i)
            if (auto *stored = qobject_cast<TKivStoredPage *>(Nodes.Item(i)->Data()); stored && stored->Page())
                ++made;
        return made;
    }
};

} // namespace

TEST(StoredPageTree, LookUpsAnswerAsOnMadePagesAndMakeOnlyThePageTheyReturn)
{
    StoredTree tree;
    ASSERT_EQ(tree.Nodes.Count(), tree.Made.Nodes->Count());
    for (int i = 0; i < tree.Nodes.Count(); ++i)
        ASSERT_TRUE(qobject_cast<TKivStoredPage *>(tree.Nodes.Item(i)->Data())) << i;

    // Numbering and the learner record's structure need no page.
    for (TKivPage *made : tree.Made.Pages)
        EXPECT_EQ(AICCIndexOfNode(tree.Node(made->KivName())), made->AICCIndexStr()) << made->KivName().toStdString();
    EXPECT_EQ(tree.MadePages(), 0);

    TKivPage *from = PageOfNode(tree.Node("Deep"));
    ASSERT_TRUE(from);
    EXPECT_EQ(from->Node(), tree.Node("Deep"));
    EXPECT_EQ(tree.MadePages(), 1);
    for (const QString name : {"block2", "PID:105", "pid:111", "Nowhere", "Root", "PID:1050"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(nameOf(from->GetPageName(name)), nameOf(tree.Made.Page("Deep")->GetPageName(name)));
    }
    for (const KeyCase &c : keyCases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.key + " " + std::to_string(c.search) + " " + std::to_string(c.levels));
        TKivPage *page = PageOfNode(tree.Node(QString::fromLatin1(c.from)));
        EXPECT_EQ(nameOf(page->GetPageKey(c.key, c.search, c.levels)), QString::fromLatin1(c.expected));
    }
    // Only the pages asked for or found were made.
    EXPECT_LT(tree.MadePages(), tree.Nodes.Count());
    EXPECT_EQ(PageOfNode(tree.Node("Intro")), PageOfNode(tree.Node("Intro")));
}

TEST(StoredPageTree, WhatTheTreeKnowsOfAStoredPageIsWhatThePageSays)
{
    StoredTree tree;
    for (int i = 0; i < tree.Nodes.Count(); ++i) {
        TTreeNode *node = tree.Nodes.Item(i);
        SCOPED_TRACE(node->Text().toStdString());
        TKivPageIdentity stored;
        ASSERT_TRUE(PageIdentityOfNode(node, stored));
        const TKivPage *page = PageOfNode(node);
        ASSERT_TRUE(page);
        EXPECT_EQ(stored.ID, page->ID());
        EXPECT_EQ(stored.KeyName, page->KeyName());
        EXPECT_EQ(stored.PageType, page->PageType());
        EXPECT_EQ(stored.VisibleMode, page->GetKivObject()->VisibleMode());
        EXPECT_EQ(stored.PlayMode, page->PlayMode());
        EXPECT_EQ(page->KivName(), node->Text());
        // The page made from the block is the one the tree holds from now on.
        EXPECT_EQ(MadePageOfData(node->Data()), page);
    }
    EXPECT_EQ(tree.Made.Page("P2")->ID(), 104);
    TKivPageIdentity p2;
    ASSERT_TRUE(PageIdentityOfNode(tree.Node("P2"), p2));
    EXPECT_EQ(p2.VisibleMode, tvmExercise);
}

TEST(StoredPageTree, AnInstanceFollowsTheMadePageAndLosesItsNodeWithTheTree)
{
    auto tree = std::make_unique<StoredTree>();
    TTreeNode *node = tree->Node("P1");
    TKivPage *page = PageOfNode(node);
    TKivPage instance;
    instance.SetNode(page->Node());
    EXPECT_EQ(instance.Node(), node);
    EXPECT_EQ(instance.GetPageName("Block2"), PageOfNode(tree->Node("Block2")));
    tree.reset();
    EXPECT_EQ(instance.Node(), nullptr);
}

// A page whose block reading would fault is read as the tree is read, so the fault is shown then,
// as it is without stored pages.
TEST(StoredPageTree, ADamagedPageIsReadAndReportedWithTheTree)
{
    TTreeBuilder made;
    made.Add(0, "Root");
    made.Add(1, "Good");
    made.Add(1, "Unknown");
    made.Add(1, "Broken");
    QList<TKivTreeFileNode> stored = ReadTreeFile(treeFileOf(*made.Nodes));
    QList<TKivTreeFileNode> &pages = stored[0].Children;
    pages[1].Component.replace("TKivPage", "TKivPagX");
    // The stream ends inside the page's controls: its size fits the block, its lists do not end.
    pages[2].Component.chop(3);
    const QByteArray file = WriteTreeFile(stored);

    // The player's application shows the faults (in its own words).
    ApplicationInstance();
    auto boxesOf = [&file](bool storedPages, TTreeNodes &nodes) {
        TDialogRecorder recorder;
        if (storedPages)
            LoadStoredTreeFromBytes(file, &nodes);
        else
            LoadTreeFromBytes(file, &nodes);
        QStringList texts;
        for (const auto &box : recorder.Boxes())
            texts.append(box.Text);
        return texts;
    };
    TKivOwningTreeNodes plain, player;
    const QStringList expected = boxesOf(false, plain);
    EXPECT_EQ(expected.size(), 2);
    EXPECT_EQ(boxesOf(true, player), expected);
    ASSERT_EQ(player.Count(), 4);
    EXPECT_TRUE(qobject_cast<TKivStoredPage *>(player.Item(1)->Data()));
    for (int i : {2, 3}) {
        EXPECT_EQ(player.Item(i)->Data(), nullptr);
        EXPECT_EQ(PageOfNode(player.Item(i)), nullptr);
        TKivPageIdentity none;
        EXPECT_FALSE(PageIdentityOfNode(player.Item(i), none));
    }
}
