// The learner record's texts and the page visits that fill it.
#include "learner/KivUserData.h"

#include "../pages/PageTestSupport.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(int minutes, int seconds = 0)
{
    return QDateTime(QDate(2024, 3, 1), QTime(9, 0)).addSecs(minutes * 60 + seconds);
}

// A record whose clock the test moves.
struct ClockedRecord : TKivUserData
{
    QDateTime Clock = at(0);
    ClockedRecord()
    {
        SetClock([this] { return Clock; });
    }
};

} // namespace

TEST(UserDataTexts, RecordAndInteractionsRoundTrip)
{
    ClockedRecord record;
    record.LoginCount = 3;
    record.PreviousTime = 30;
    record.LoginTime = at(0);
    record.Clock = at(45);
    TKivUserDataItem *scored = record.AddItem(11, QStringLiteral("1.1."));
    scored->State = usDone;
    scored->Points = 7;
    scored->PointsMax = 9;
    scored->Time = 15;
    scored->Interactions << QStringLiteral("\"K1\",\"anna\",\"L\",\"11\",\"o\",\"e\",\"2024-03-01\",\"Frage\",\"choice\",\"1\",\"7\",\"9\",\"B\"");
    TKivUserDataItem *empty = record.AddItem(12, QStringLiteral("1.2."));
    empty->State = usVisited;
    empty->PointsMax = 0;
    record.AddItem(13, QString())->State = usDone; // a plain page: never written

    const QStringList text = record.RecordText();
    const QStringList expected{
        "[Options]", "Version=300", "LoginCount=3", "",
        "[StructureState]", "Value0=unbearbeitet", "Value1=bearbeitet", "Value2=teilw. fertig", "Value3=fertig",
        "Item1.1.=3", "Item1.2.=1", "",
        "[StructurePoints]", "Item1.1.=78", "Item1.2.=0", "",
        "[StructureTime]", "Item.=1.2500000000", "Item1.1.=0.2500000000", "Item1.2.=0.0000000000"};
    EXPECT_EQ(text, expected);
    const QStringList interactions = record.InteractionsText();
    ASSERT_EQ(interactions.size(), 4);
    EXPECT_EQ(interactions.at(1), "[Interactions-1.1.]");
    EXPECT_EQ(interactions.at(2), "\"course_id\",\"student_id\",\"lession_id\",\"page_id\",\"objective_id\",\"expert_id\","
                                  "\"datetime\",\"title\",\"type_interaction\",\"trials\",\"points\",\"points_max\",\"student_response\"");

    TKivUserData back;
    back.ReadRecord(text + interactions, {{"1.1.", 11}, {"1.2.", 12}, {"9.", 99}});
    EXPECT_EQ(back.LoginCount, 3);
    EXPECT_EQ(back.PreviousTime, 75);
    ASSERT_EQ(back.Items().size(), 3u);
    const TKivUserDataItem *first = back.FindItem(11);
    EXPECT_EQ(first->State, usDone);
    EXPECT_EQ(first->Points, 78);
    EXPECT_EQ(first->PointsMax, 100);
    EXPECT_EQ(first->Time, 15);
    EXPECT_EQ(first->Interactions, scored->Interactions);
    EXPECT_EQ(back.FindItem(12)->State, usVisited);
    EXPECT_TRUE(back.FindItem(12)->Interactions.isEmpty());
    EXPECT_EQ(back.FindItem(99)->State, usNotStarted); // named by the course, not in the record
    // Written again, the items' lines are the same.
    TKivUserData same;
    same.ReadRecord(text, {{"1.1.", 11}, {"1.2.", 12}});
    EXPECT_EQ(same.RecordText().mid(4, 13), text.mid(4, 13));
}

TEST(UserDataTexts, ReadingTakesWhatIsThereAndNothingBeyond)
{
    struct Case {
        const char *lines;
        int state, points, time;
    };
    const Case cases[] = {
        // A server's fraction of 1 and the player's own whole percentage.
        {"[StructurePoints]\nItem1.=0.5", 0, 50, 0},
        {"[StructurePoints]\nItem1.=42", 0, 42, 0},
        // States beyond the legend, negative and huge numbers, text where numbers belong.
        {"[StructureState]\nItem1.=7\n[StructureTime]\nItem1.=-3", 3, 0, 0},
        {"[StructureState]\nItem1.=x\n[StructureTime]\nItem1.=1e300", 0, 0, 2147483647},
        {"[StructurePoints]\nItem1.=nan\n[StructureTime]\nItem1.=inf", 0, 0, 0},
        // An interactions section holding only its header gives no lines.
        {"[Interactions-1.]\n\"course_id\"", 0, 0, 0},
    };
    for (const Case &c : cases) {
        TKivUserData record;
        record.ReadRecord(QString::fromLatin1(c.lines).split(u'\n'), {{"1.", 5}});
        ASSERT_EQ(record.Items().size(), 1u) << c.lines;
        const TKivUserDataItem *item = record.Items().front().get();
        EXPECT_EQ(item->State, c.state) << c.lines;
        EXPECT_EQ(item->Points, c.points) << c.lines;
        EXPECT_EQ(item->Time, c.time) << c.lines;
        EXPECT_TRUE(item->Interactions.isEmpty()) << c.lines;
    }
}

TEST(UserDataVisits, LeavingAPageAddsWholeMinutesAndRaisesStatesUpTheTree)
{
    TTreeBuilder tree;
    tree.Add(0, "Root");
    TKivPage *block = tree.Add(1, "Block", QString(), ptBlock);
    TKivPage *a = tree.Add(2, "A", QString(), ptAU);
    TKivPage *b = tree.Add(2, "B", QString(), ptAU);
    tree.Add(3, "B1");
    tree.Add(3, "B2");
    for (int i = 0; i < tree.Pages.size(); ++i)
        tree.Pages.at(i)->SetID(100 + i);

    ClockedRecord record;
    record.PageShown(a);
    record.Clock = at(0, 59);
    record.PageHidden(a);
    EXPECT_EQ(record.FindItem(a->ID())->Time, 0); // under a minute adds nothing
    EXPECT_EQ(record.FindItem(a->ID())->State, usDone); // a leaf is done once left
    EXPECT_EQ(record.FindItem(a->ID())->ItemIdx, "1.1.");
    // The block: children 3 and 0.
    EXPECT_EQ(record.FindItem(block->ID())->State, usPartlyDone);

    record.PageShown(b);
    record.Clock = at(3, 30);
    record.PageHidden(b);
    EXPECT_EQ(record.FindItem(b->ID())->Time, 2);
    // B's children were never shown: B stays visited.
    EXPECT_EQ(record.FindItem(b->ID())->State, usVisited);
    // A second hide without a show adds no time; states are never lowered.
    record.Clock = at(30);
    record.PageHidden(b);
    EXPECT_EQ(record.FindItem(b->ID())->Time, 2);
    record.FindItem(a->ID())->RaiseState(usVisited);
    EXPECT_EQ(record.FindItem(a->ID())->State, usDone);

    // Children 1 and 0 give 1; all equal give that value.
    EXPECT_EQ(record.DerivedState(b->Node()), usNotStarted);
    record.PageShown(tree.Page("B1"));
    EXPECT_EQ(record.DerivedState(b->Node()), usVisited);
    EXPECT_EQ(record.DerivedState(nullptr), usDone);

    const QList<TKivStructureEntry> structure = StructureOfTree(tree.Nodes.get());
    ASSERT_EQ(structure.size(), 3);
    EXPECT_EQ(structure.at(2).ItemIdx, "1.2.");
    EXPECT_EQ(structure.at(2).ItemID, b->ID());
}

TEST(UserDataStore, ValuesAreEscaped)
{
    TKivUserData record;
    record.WriteStoreValue("Werte", "Name", "Anna \"A\"\r\nMuster");
    EXPECT_EQ(record.Store().ReadString("Werte", "Name", {}), "Anna #34A#34#13#10Muster");
    EXPECT_EQ(record.ReadStoreValue("Werte", "Name"), "Anna \"A\"\r\nMuster");
}
