// Which exercises a connection loads (groups, nested groups, categories, the frame's own group)
// and how a test run takes them (counts, quotas per category, shuffling with a fixed seed,
// superlearning passes).
#include "exercises/ExpertExerciseList.h"
#include "exercises/KivExpertDBase.h"
#include "jet/ExerciseTables.h"

#include "vcl/Dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest::jet;

namespace {

// A module row: id, Category, ParentModule, SortIndex, Title, DefName, MaxPoints, MaxSeconds and
// the four fields the player does not read.
QVariantList moduleRow(int id, int category, int parent, int sortIndex, const QString &title, const QString &defName)
{
    return {id, category, parent, sortIndex, title, defName, 10, 0, QVariant(), QVariant(), QVariant(), QVariant()};
}

QList<int> ids(const TKivExpertPageInfos &list)
{
    QList<int> result;
    for (const auto &entry : list)
        result.append(entry->ModuleID);
    return result;
}

TKivExpertPageInfos entries(const QList<int> &categories)
{
    TKivExpertPageInfos list;
    for (int i = 0; i < categories.size(); ++i) {
        auto entry = std::make_unique<TKivExpertPageInfo>();
        entry->ModuleID = i + 1;
        entry->Category = categories[i];
        entry->Level = 1;
        list.push_back(std::move(entry));
    }
    return list;
}

QList<int> categoriesOf(const TKivExpertPageInfos &list, int count)
{
    QList<int> result;
    for (int i = 0; i < count; ++i)
        result.append(list[size_t(i)]->Category);
    return result;
}

} // namespace

TEST(ExpertExerciseList, GroupsAndCategoriesChooseTheExercises)
{
    QList<Table> tables = ExerciseTables({.Modules = 0});
    Table &modules = tables[1];
    ASSERT_EQ(modules.Name, "ExpertModule");
    modules.Rows = {
        moduleRow(1, 0, 0, 0, "Eigene Gruppe", "ID:7"),
        moduleRow(12, 2, 3, 1, QString::fromUtf8("Zwölf"), "Auswahl"),
        moduleRow(2, 1, 1, 2, "Hauptstadt", "Auswahl"),
        moduleRow(3, 0, 1, 3, "Kapitel 12", "Gruppe:3"),
        moduleRow(4, 2, 3, 4, "Fluss", "Zuordnen"),
        moduleRow(5, 1, 0, 5, "Berg", "Auswahl"),
        moduleRow(6, 1, 1, 6, "Stadt", "Auswahl"),
        // Two groups that name each other as parents.
        moduleRow(20, 0, 21, 7, "Schleife", "Gruppe:20"),
        moduleRow(21, 0, 20, 8, "Schleife innen", "Gruppe:21"),
        moduleRow(22, 1, 21, 9, "Im Kreis", "Auswahl"),
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("Gruppen.mdb");
    ASSERT_TRUE(SaveJet4(file, tables));
    TExpertDataModule data;
    ASSERT_TRUE(data.OpenDatabase(file));

    struct Case {
        const char *category, *group;
        int defId;
        QList<int> expected;
        bool categoryFound = true, groupFound = true;
    };
    const Case cases[] = {
        {"", "", 7, {2, 12, 4, 6}},       // the frame's own group, nested group 3 where it stands
        {"", "0", 7, {2, 12, 4, 6}},
        {"", "", 99, {12, 2, 4, 5, 6, 22}}, // no own group: every exercise, groups not entered
        {"1", "", 7, {2, 6}},
        {"excel", "", 7, {12, 4}},         // category 2 by name
        {"Access", "", 7, {}, false},
        {"", "Kapitel", 7, {12, 4}},
        {"", "3", 7, {12, 4}},
        {"", "-3", 7, {12, 4}},
        {"", "12", 7, {12}},               // module 12 comes before the title "Kapitel 12"
        {"", "20", 7, {22}},
        {"", "Nirgends", 7, {}, true, false},
    };
    for (const Case &c : cases) {
        bool categoryFound = false, groupFound = false;
        const int categoryId = ExpertCategoryId(data, QString::fromUtf8(c.category), categoryFound);
        EXPECT_EQ(categoryFound, c.categoryFound) << c.category;
        if (!categoryFound)
            continue;
        const TKivExpertPageInfos list = LoadExpertExercises(data, categoryId, QString::fromUtf8(c.group), c.defId, groupFound);
        EXPECT_EQ(groupFound, c.groupFound) << c.category << "/" << c.group;
        EXPECT_EQ(ids(list), c.expected) << c.category << "/" << c.group << "/" << c.defId;
    }

    bool groupFound = false;
    const TKivExpertPageInfos list = LoadExpertExercises(data, 0, "4", 7, groupFound);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Title, "Fluss");
    EXPECT_EQ(list[0]->MaxPoints, 10);
    EXPECT_EQ(list[0]->Category, 2);
    EXPECT_EQ(list[0]->ParentModule, 3);
    EXPECT_EQ(list[0]->Level, 1);
}

TEST(ExpertTestRun, ExerciseMaxWithStartAndEndPages)
{
    TKivExpertPageInfos list = entries(QList<int>(20, 1));
    QRandomGenerator random(1);
    TTestRunCounts counts{20, 20};
    ComposeTestRun(list, {.ExerciseMax = 5, .HasStartPage = true, .HasEndPage = true}, true, random, counts);
    EXPECT_EQ(counts.ExerciseCount, 5);
    EXPECT_EQ(counts.PageCount, 7);
    EXPECT_EQ(list[0]->ModuleID, 1); // sequential: as loaded
}

TEST(ExpertTestRun, CategoriesShareTheRunByQuotas)
{
    TKivExpertPageInfos list = entries({7, 7, 7, 7, 7, 3, 3, 3, 3, 3, 5, 5, 5, 5, 5});
    QRandomGenerator random(1);
    TTestRunCounts counts{15, 15};
    ComposeTestRun(list, {.MixCategories = true, .ExerciseMax = 10}, true, random, counts);
    EXPECT_EQ(counts.ExerciseCount, 10);
    EXPECT_EQ(categoriesOf(list, 10), (QList<int>{7, 7, 7, 3, 3, 3, 5, 5, 5, 5}));

    // A category with fewer exercises than its share: the places left go to those that follow.
    list = entries({1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3});
    counts = {13, 13};
    ComposeTestRun(list, {.MixCategories = true, .ExerciseMax = 9}, true, random, counts);
    EXPECT_EQ(categoriesOf(list, 9), (QList<int>{1, 2, 2, 2, 3, 3, 3, 2, 2}));
}

TEST(ExpertTestRun, ShufflingDependsOnlyOnTheSeed)
{
    auto shuffled = [](quint32 seed) {
        TKivExpertPageInfos list = entries(QList<int>(8, 1));
        QRandomGenerator random(seed);
        TTestRunCounts counts{8, 8};
        ComposeTestRun(list, {.Training = TTestTrainingKind::Permute}, true, random, counts);
        return ids(list);
    };
    const QList<int> once = shuffled(42);
    EXPECT_EQ(once, shuffled(42));
    QList<int> sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QSet<QList<int>> orders;
    for (quint32 seed = 1; seed <= 20; ++seed)
        orders.insert(shuffled(seed));
    EXPECT_GT(orders.size(), 15);
}

TEST(ExpertTestRun, SuperlearningPassesLeaveOutWhatWasLearnt)
{
    TKivExpertPageInfos list = entries({1, 1, 1});
    QRandomGenerator random(3);
    const TTestRunSettings settings{.Training = TTestTrainingKind::Superlearning, .HasEndPage = true};
    TTestRunCounts counts{3, 3};
    ComposeTestRun(list, settings, true, random, counts);
    EXPECT_EQ(counts.ExerciseCount, 3);
    EXPECT_EQ(counts.PageCount, 4);
    for (const auto &entry : list)
        EXPECT_EQ(entry->Level, 2);

    auto answer = [&](int moduleId, int levelChange) {
        for (auto &entry : list)
            if (entry->ModuleID == moduleId)
                entry->Level = std::max(entry->Level + levelChange, 0);
    };
    // Pass 1: all right, except module 2 wrong.
    answer(1, -1);
    answer(2, +1);
    answer(3, -1);
    ComposeTestRun(list, settings, false, random, counts);
    EXPECT_EQ(counts.ExerciseCount, 3);
    // Pass 2: all right.
    for (int id : {1, 2, 3})
        answer(id, -1);
    ComposeTestRun(list, settings, false, random, counts);
    EXPECT_EQ(counts.ExerciseCount, 1); // 1 and 3 are learnt
    EXPECT_EQ(list[0]->ModuleID, 2);
    EXPECT_EQ(counts.PageCount, 2);
    // The wrong answer costs module 2 two more passes.
    answer(2, -1);
    ComposeTestRun(list, settings, false, random, counts);
    EXPECT_EQ(counts.ExerciseCount, 1);
    answer(2, -1);
    ComposeTestRun(list, settings, false, random, counts);
    EXPECT_EQ(counts.ExerciseCount, 0);

    // Levels above the maximum fall back to it at the next pass.
    list[0]->Level = 9;
    ComposeTestRun(list, settings, false, random, counts);
    EXPECT_EQ(list[0]->Level, 5);
}

// What a script asks of an entry: the snapshot of a control answered at the last evaluation,
// through the same call a script makes.
TEST(ExpertExerciseList, AnEntryGivesScriptsTheSnapshotOfAControl)
{
    TComponent owner;
    auto *answered = new TComponent(&owner);
    auto *other = new TComponent(&owner);
    TKivExpertPageInfo info;
    info.States.push_back(std::make_unique<TKivExpertObjState>());
    info.States.back()->Capture(answered, tetEditText);
    TKivExpertObjState *found = nullptr;
    ASSERT_TRUE(QMetaObject::invokeMethod(&info, "ResponseStateOf", Q_RETURN_ARG(TKivExpertObjState *, found),
                                          Q_ARG(QObject *, answered)));
    EXPECT_EQ(found, info.States.back().get());
    ASSERT_TRUE(QMetaObject::invokeMethod(&info, "ResponseStateOf", Q_RETURN_ARG(TKivExpertObjState *, found),
                                          Q_ARG(QObject *, other)));
    EXPECT_EQ(found, nullptr);
}
