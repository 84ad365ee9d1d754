// Scoring of answers by rules: the compare operators, Soundex, compact results, the walk over
// the rules with trials, combinations and minimum points, and the rules as read from a database
// file.
#include "exercises/ExpertRules.h"
#include "exercises/KivExpertDBase.h"
#include "jet/ExerciseTables.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivtest::jet;

namespace {

// Fields in order: name, analyse, readable, text. Only analysed items take part in compact
// results, and an item that is not readable makes a condition on it false.
TExpertAnswerItem answer(const QString &name, const QString &text, bool analyse = true, bool readable = true)
{
    return {name, analyse, readable, text};
}

// Builds a rule with no limits beyond the arguments. Trial 0 means it applies at any trial.
TExpertRule rule(int resultType, const QString &compact, QList<TExpertCondition> conditions = {}, int trial = 0)
{
    TExpertRule r;
    r.ResultType = resultType;
    r.CompactResult = compact;
    r.Conditions = std::move(conditions);
    r.Trial = trial;
    return r;
}

} // namespace

// "=", "!=", "<", ">" and "in" ignore case, while "==" does not. "in" splits the value at commas
// and trims blanks, so "rom" is found in "Paris, ROM, Wien". The operator name itself ignores case
// ("CONTAINS", "SoundEx"), an empty "contains" value never matches, and an unknown operator such
// as "~" is false.
TEST(ExpertRules, CompareOperators)
{
    struct Case {
        const char *answer, *op, *value;
        bool expected;
    };
    const Case cases[] = {
        {"Paris", "=", "paris", true},      {"Paris", "==", "paris", false},   {"Paris", "==", "Paris", true},
        {"Paris", "!=", "PARIS", false},    {"Paris", "!=", "Rom", true},      {"apfel", "<", "Birne", true},
        {"Birne", "<", "apfel", false},     {"Birne", ">", "apfel", true},     {"rom", "in", "Paris, ROM, Wien", true},
        {"Madrid", "in", "Paris, Rom", false}, {"", "in", "Paris", false},     {"Die Hauptstadt", "contains", "haupt", true},
        {"Die Hauptstadt", "CONTAINS", "dorf", false}, {"Paris", "contains", "", false},
        {"Robert", "soundex", "Rupert", true}, {"Robert", "SoundEx", "Rubin", false}, {"Paris", "~", "Paris", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareAnswerText(QString::fromUtf8(c.answer), QString::fromUtf8(c.op), QString::fromUtf8(c.value)),
                  c.expected)
            << c.answer << " " << c.op << " " << c.value;
}

// Soundex codes follow the usual form: the first letter in upper case, then three digits padded
// with zeros ("lee" gives L000). Letters with the first letter's code are dropped (Pfister gives
// P236), and an h or w between two letters of the same code does not separate them (Ashcraft gives
// A261). An empty text gives an empty code.
TEST(ExpertRules, SoundexCodes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Robert", "R163"}, {"Rupert", "R163"}, {"Ashcraft", "A261"}, {"Tymczak", "T522"},
        {"Pfister", "P236"}, {"lee", "L000"},  {"", ""},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(Soundex(QString::fromUtf8(text)), QString::fromUtf8(code)) << text;
}

// The entries are matched in order to the analysed items only, so "Frage" is skipped and "a,b"
// meets A (" A ", trimmed) and B. An unreadable item takes an entry but passes with any value,
// which is why "zzz" is accepted for C.
TEST(ExpertRules, CompactResultsIgnoreBlanksAndCaseAndCountEveryAnalysedItem)
{
    const QList<TExpertAnswerItem> items{answer("Frage", "egal", false), answer("A", " A "), answer("B", "b"),
                                         answer("C", "x", true, false), answer("D", "d")};
    EXPECT_TRUE(CompareCompact("", items));
    EXPECT_TRUE(CompareCompact("a,b", items));
    EXPECT_TRUE(CompareCompact("a, b", items));
    EXPECT_FALSE(CompareCompact("a,c", items));
    // C cannot be read but takes its value; D compares with the fourth.
    EXPECT_TRUE(CompareCompact("a,b,zzz,d", items));
    EXPECT_FALSE(CompareCompact("a,b,zzz,e", items));
    EXPECT_TRUE(CompareCompact("\"Neu York\"", {answer("Stadt", "neuyork")}));
    // Nothing readable to compare: not a match.
    EXPECT_FALSE(CompareCompact("a", {answer("A", "a", true, false)}));

    QList<TExpertExpectedValue> collected;
    // Only readable items are collected: a, b and d, giving 3 entries. Item holds the index in the
    // full list, so A is 1 (index 0 is "Frage") and D is 4.
    CompareCompact("a,b,zzz,d", items, &collected);
    ASSERT_EQ(collected.size(), 3);
    EXPECT_EQ(collected[0].Expected, "a");
    EXPECT_EQ(collected[0].Item, 1);
    EXPECT_EQ(collected[2].Expected, "d");
    EXPECT_EQ(collected[2].Item, 4);
}

// A rule with Trial t applies up to trial t. So at trial 1 the trial-1 rule wins. Trials 2 and 3
// reach the trial-3 rule. Trial 4 is left with the trial-0 rule.
TEST(ExpertRules, TrialsDecideWhichRulesApply)
{
    const QList<TExpertAnswerItem> items{answer("A", "x")};
    const QList<TExpertRule> rules{rule(rtRight, "", {}, 1), rule(rtRightWrong, "", {}, 3), rule(rtWrong, "", {}, 0)};
    struct Case {
        int trialNumber, trialMax, expected;
    };
    const Case cases[] = {{1, 0, rtRight}, {2, 0, rtRightWrong}, {3, 0, rtRightWrong}, {4, 0, rtWrong},
                          // With at most 2 trials the rule of trial 3 counts as of trial 2.
                          {2, 2, rtRightWrong}, {3, 2, rtWrong}};
    for (const Case &c : cases)
        EXPECT_EQ(MatchRules(rules, items, c.trialNumber, c.trialMax).ResultType, c.expected)
            << "trial " << c.trialNumber << " of " << c.trialMax;
    // No rule matches here, since "y" does not equal "x", so the result is rtNone.
    EXPECT_EQ(MatchRules({rule(rtRight, "y")}, items, 1, 0).ResultType, rtNone);
}

// A condition is {combination, item, operator, value, points}; combination 1 joins by or and 0 by
// and. For right, only x = 1 holds, giving 3 points; for other, only y = 2 holds, giving 4 points.
// Raising DetailMinPoints to 4 therefore keeps other and drops right.
TEST(ExpertRules, ConditionsCombineWithTheCompactPartAndNeedTheirMinimumPoints)
{
    const QList<TExpertAnswerItem> right{answer("x", "1"), answer("y", "7")};
    const QList<TExpertAnswerItem> other{answer("x", "0"), answer("y", "2")};
    const QList<TExpertAnswerItem> none{answer("x", "0"), answer("y", "0")};

    // x = 1 (its own combination is not used) or y = 2.
    TExpertRule either = rule(rtRight, "", {{1, "x", "=", "1", 3}, {1, "y", "=", "2", 4}});
    EXPECT_EQ(MatchRules({either}, right, 1, 0).ResultType, rtRight);
    EXPECT_EQ(MatchRules({either}, other, 1, 0).ResultType, rtRight);
    EXPECT_EQ(MatchRules({either}, none, 1, 0).ResultType, rtNone);
    EXPECT_EQ(MatchRules({either}, right, 1, 0).Points, 3);
    either.DetailMinPoints = 4;
    EXPECT_EQ(MatchRules({either}, right, 1, 0).ResultType, rtNone); // 3 points only
    EXPECT_EQ(MatchRules({either}, other, 1, 0).ResultType, rtRight);

    // The compact part is the first term; the first condition joins it by its own combination.
    const TExpertRule compactOr = rule(rtRight, "1,7", {{1, "y", "=", "2", 1}});
    EXPECT_EQ(MatchRules({compactOr}, right, 1, 0).ResultType, rtRight);
    EXPECT_EQ(MatchRules({compactOr}, other, 1, 0).ResultType, rtRight);
    const TExpertRule compactAnd = rule(rtRight, "1,7", {{0, "y", "=", "2", 1}});
    // Joined by and, right matches the compact "1,7" but y is 7, not 2, so the rule fails.
    EXPECT_EQ(MatchRules({compactAnd}, right, 1, 0).ResultType, rtNone);

    // A condition on an item that does not exist or cannot be read is false.
    EXPECT_EQ(MatchRules({rule(rtRight, "", {{0, "z", "=", "", 1}})}, right, 1, 0).ResultType, rtNone);
    EXPECT_EQ(MatchRules({rule(rtRight, "", {{0, "x", "=", "", 1}})}, {answer("x", "", true, false)}, 1, 0).ResultType,
              rtNone);
}

// Items read b then a. Rules 0 to 2 fail, and "b,a" at index 3 matches first, so the later "" rule
// is never reached. Only the first right rule with a compact result, "a,b", fills collected, even
// though it did not match.
TEST(ExpertRules, TheFirstMatchingRuleWinsAndOnlyTheFirstRightCompactRuleIsCollected)
{
    const QList<TExpertAnswerItem> items{answer("A", "b"), answer("B", "a")};
    const QList<TExpertRule> rules{rule(rtWrong, "a,a"), rule(rtRight, "a,b"), rule(rtRight, "c,d"),
                                   rule(rtRightWrong, "b,a"), rule(rtWrong, "")};
    QList<TExpertExpectedValue> collected;
    const TExpertRuleMatch match = MatchRules(rules, items, 1, 0, &collected);
    EXPECT_EQ(match.ResultType, rtRightWrong);
    EXPECT_EQ(match.Rule, 3);
    ASSERT_EQ(collected.size(), 2);
    EXPECT_EQ(collected[0].Expected, "a");
    EXPECT_EQ(collected[1].Expected, "b");
}

TEST(ExpertRules, RulesComeFromTheDatabaseInTheirOrderWithTheirConditions)
{
    QList<Table> tables = ExerciseTables({.Modules = 1});
    Table &rules = tables[3];
    Table &conditions = tables[4];
    ASSERT_EQ(rules.Name, "Analyse");
    rules.Rows.clear();
    conditions.Rows.clear();
    // id, Module, ResultType, Trial, PointsFunc, Points, FBText, CompactResult, DetailMinPoints, SortIndex
    rules.Rows = {{1, 1, 0, 0, 0, 0, "falsch", QVariant(), 0, 2}, {2, 1, -1, 0, 1, 5, "teils", "a,x", 0, 1},
                  {3, 1, 1, 2, 0, 7, "spät", QVariant(), 0, 1},  {4, 1, 1, 1, 0, 3, "wenig", QVariant(), 0, 1},
                  {5, 1, 1, 1, 0, 9, "viel", QVariant(), 4, 1}};
    conditions.Rows = {{1, 5, 0, "Feld1", "=", "a", 4}, {2, 5, 1, "Feld2", "contains", "b", 1}};
    QTemporaryDir dir;
    const QString file = dir.filePath("Regeln.mdb");
    // Writes the tables as a Jet file in the temporary folder, which is removed with dir.
    ASSERT_TRUE(SaveJet4(file, tables));

    TExpertDataModule data;
    ASSERT_TRUE(data.OpenDatabase(file));
    const QList<TExpertRule> read = ReadRulesOfCurrentModule(data);
    QList<int> order;
    for (const TExpertRule &r : read)
        order.append(r.Id);
    // SortIndex, then right before partly right before wrong, then trial, then more points first.
    EXPECT_EQ(order, (QList<int>{5, 4, 3, 2, 1}));
    ASSERT_EQ(read[0].Conditions.size(), 2);
    EXPECT_EQ(read[0].Conditions[1].Compare, "contains");
    EXPECT_EQ(read[0].Conditions[1].Combine, 1);
    EXPECT_EQ(read[0].DetailMinPoints, 4);
    EXPECT_EQ(read[3].CompactResult, "a,x");
    EXPECT_EQ(read[3].PointsFunc, 1);
    EXPECT_EQ(read[2].FBText, QString::fromUtf8("spät"));

    const QList<TExpertAnswerItem> items{answer("Feld1", "A"), answer("Feld2", "x")};
    // At trial 1, rule 5 wins: Feld1 "A" = "a" ignoring case gives 4 points, which meets
    // DetailMinPoints 4. At trial 3, rules 5, 4 and 3 are past their trials, so rule 2 matches
    // with "a,x".
    EXPECT_EQ(read[MatchRules(read, items, 1, 0).Rule].Id, 5);
    EXPECT_EQ(read[MatchRules(read, items, 3, 0).Rule].Id, 2);
}
