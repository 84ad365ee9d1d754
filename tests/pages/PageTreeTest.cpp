// Look-ups of pages in the page tree: by name, by key with every search model and level rule,
// and the AICC index.
#include "PageTestSupport.h"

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

TEST(PageTree, GetPageKeyFollowsSearchModelAndLevelRule)
{
    Tree tree;
    struct Case
    {
        const char *from;
        const char *key;
        TKivPageKeySearch search;
        TKivPageKeyLevels levels;
        const char *expected;
    };
    const Case cases[] = {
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
    for (const Case &c : cases) {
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
