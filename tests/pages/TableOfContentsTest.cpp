// The table of contents of a page: which part of the page tree it lists for each tree type,
// start level and depth, the index strings, when it is built again, and going to a page.
#include "PageTestSupport.h"

#include "common/StartState.h"
#include "controls/ControlServices.h"
#include "controls/KivTree.h"
#include "vcl/Filer.h"
#include "vcl/ObjectText.h"

#include <gtest/gtest.h>

namespace {

//  Kurs                (the page that holds the table of contents)
//    Kapitel1          block
//      Seite1
//      Einheit1        unit
//        Uebung1
//      Seite2
//    Kapitel2          block
//      Einheit2        unit
//        Abschnitt     block inside a unit
//          Test
struct Fixture
{
    TTreeBuilder Tree;
    TTestFrame Frame;
    TKivPage *Shown;
    TKivTree *Toc;

    Fixture()
    {
        Tree.Add(0, "Kurs");
        Tree.Add(1, "Kapitel1", {}, ptBlock);
        Tree.Add(2, "Seite1");
        Tree.Add(2, "Einheit1", {}, ptAU);
        Tree.Add(3, "Uebung1");
        Tree.Add(2, "Seite2");
        Tree.Add(1, "Kapitel2", {}, ptBlock);
        Tree.Add(2, "Einheit2", {}, ptAU);
        Tree.Add(3, "Abschnitt", {}, ptBlock);
        Tree.Add(4, "Test");
        Frame.Tree = Tree.Nodes.get();
        Frame.Current = Tree.Page("Kurs");
        Shown = new TKivPage(&Frame);
        Shown->SetNode(Tree.Page("Kurs")->Node());
        Shown->SetParent(&Frame);
        Toc = new TKivTree(Shown);
        Toc->SetParent(Shown);
    }

    // The listed captions, one per line, indented by level.
    QString Listed() const
    {
        QStringList lines;
        TTreeNodes *items = Toc->Items();
        for (int i = 0; i < items->Count(); ++i)
            lines << QString(items->Item(i)->Level() * 2, u' ') + items->Item(i)->Text();
        return lines.join(u'\n');
    }
};

} // namespace

TEST(TableOfContents, ListsThePartOfThePageTreeItsSettingsChoose)
{
    struct Case {
        TKivTreeType Type;
        int LevelStart, Levels;
        const char *Listed;
    };
    const Case cases[] = {
        {tttPages, 0, 3,
         "Kapitel1\n  Seite1\n  Einheit1\n    Uebung1\n  Seite2\nKapitel2\n  Einheit2\n    Abschnitt"},
        {tttPages, 0, 1, "Kapitel1\nKapitel2"},
        // One level down along first children, one level deep: the grandchildren there.
        {tttPages, 1, 1, "Seite1\nEinheit1\nSeite2"},
        {tttPages, 9, 3, ""}, // beyond the leaves
        {tttPages, 0, -1,
         "Kapitel1\n  Seite1\n  Einheit1\n    Uebung1\n  Seite2\nKapitel2\n  Einheit2\n    Abschnitt\n      Test"},
        {tttPages, 0, 0, ""},
        // Chapters only; what a unit holds stands beside the unit.
        {tttAICC, 0, 3, "Kapitel1\n  Einheit1\nKapitel2\n  Einheit2\n  Abschnitt"},
        {tttAICC, 0, 2, "Kapitel1\n  Einheit1\nKapitel2\n  Einheit2"},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.Toc->SetTreeType(c.Type);
        f.Toc->SetLevelStart(c.LevelStart);
        f.Toc->SetLevels(c.Levels);
        f.Toc->Rebuild();
        EXPECT_EQ(f.Listed(), c.Listed) << c.Type << " " << c.LevelStart << " " << c.Levels;
    }
}

TEST(TableOfContents, NodesCarryTheirPagesAndIndexStrings)
{
    Fixture f;
    f.Toc->SetTreeType(tttAICC);
    f.Toc->SetOptions(ttoShowIndex); // builds again at once
    // The index strings are the pages' own (a top-level block counts as 1. wherever it stands).
    EXPECT_EQ(f.Listed(), "1. Kapitel1\n  1.1. Einheit1\n1. Kapitel2\n  1.1. Einheit2\n  1.1.2. Abschnitt");
    EXPECT_EQ(f.Toc->Items()->Item(1)->Data(), f.Tree.Page("Einheit1"));
    EXPECT_TRUE(f.Toc->Items()->Item(0)->Expanded());

    // A plain page carries the index of the chapter it stands in.
    f.Toc->SetTreeType(tttPages);
    EXPECT_TRUE(f.Listed().startsWith("1. Kapitel1\n  1. Seite1\n")) << qPrintable(f.Listed());
}

TEST(TableOfContents, IsBuiltWhenItsPageIsShown)
{
    Fixture f;
    EXPECT_EQ(f.Toc->Items()->Count(), 0);
    f.Shown->Notify(pnShown);
    EXPECT_EQ(f.Toc->Items()->Count(), 8);
    // A tree without page or parent lists nothing.
    TKivTree loose;
    loose.Rebuild();
    EXPECT_EQ(loose.Items()->Count(), 0);
}

TEST(TableOfContents, AModulePageListsTheProjectTreesSelectedNode)
{
    Fixture f;
    TTreeBuilder project;
    project.Add(0, "Projekt");
    project.Add(1, "Modul");
    project.Add(2, "Innen");
    project.Nodes->SetSelected(project.Page("Modul")->Node());
    ControlServices().ProjectTree = [&] { return project.Nodes.get(); };
    f.Toc->Rebuild();
    ControlServices().ProjectTree = nullptr;
    EXPECT_EQ(f.Listed(), "Innen");
}

TEST(TableOfContents, ADoubleClickOrWithSimpleClickAClickGoesToThePage)
{
    Fixture f;
    f.Toc->Rebuild();
    f.Toc->SetSelected(f.Toc->Items()->Item(2)); // Einheit1
    const bool started = std::exchange(kiv::Started, true);
    f.Toc->Click();
    EXPECT_TRUE(f.Frame.Requests.isEmpty());
    f.Toc->DblClick();
    EXPECT_EQ(f.Frame.Requests, QList<TKivPage *>({f.Tree.Page("Einheit1")}));
    f.Toc->SetSimpleClick(true);
    f.Toc->SetSelected(f.Toc->Items()->Item(0));
    f.Toc->Click();
    EXPECT_EQ(f.Frame.Requests.last(), f.Tree.Page("Kapitel1"));
    // Only while a project runs.
    kiv::Started = false;
    f.Toc->Click();
    EXPECT_EQ(f.Frame.Requests.size(), 2);
    kiv::Started = started;
}

TEST(TableOfContents, StreamsItsSettingsButNotItsNodes)
{
    Fixture f;
    f.Toc->SetName("Inhalt");
    f.Toc->Rebuild();
    const QString text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(f.Toc)));
    for (const char *written : {"SimpleClick = False", "LevelStart = 0", "Levels = 3", "TreeType = tttPages", "Options = []"})
        EXPECT_TRUE(text.contains(QLatin1String(written))) << written << "\n" << qPrintable(text);
    // The look a new tree has and the nodes made at run time are not written.
    for (const char *left : {"Items", "BorderStyle", "ShowLines", "ShowButtons", "ReadOnly", "RowSelect", "HideSelection"})
        EXPECT_FALSE(text.contains(QLatin1String(left))) << left << "\n" << qPrintable(text);
}
