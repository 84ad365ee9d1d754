#pragma once
// Scoring of one answer by the author's rules: the analysis rules of an exercise as the
// exercise database holds them, the compare operators of their conditions, the compact result
// (the expected values of all answer items in one comma list) and the walk that finds the first
// rule matching the answer in the current trial.
//
// The answer is taken as a list of the exercise type's items in definition order, each with
// the text the learner gave (read from its control beforehand), so the matching itself needs
// neither controls nor the database.
#include <QList>
#include <QString>

class TExpertDataModule;

// Result types of a rule, as scripts know them.
inline constexpr int rtNone = -99; // no rule matched
inline constexpr int rtRightWrong = -1;
inline constexpr int rtWrong = 0;
inline constexpr int rtRight = 1;

// How a rule's points change the exercise's points.
enum TExpertPointsFunc : int { epfSet = 0, epfAdd = 1, epfSubtract = 2 };

struct TExpertCondition {
    int Combine = 0; // 0 and, 1 or, other values leave the result as it is
    QString DefName;
    QString Compare;
    QString Value;
    int Points = 0;
};

struct TExpertRule {
    int Id = 0;
    int ResultType = rtWrong;
    int Trial = 0;
    int PointsFunc = epfSet;
    int Points = 0; // -1: the summed points of the true conditions
    QString FBText;
    QString CompactResult;
    int DetailMinPoints = 0;
    QList<TExpertCondition> Conditions;
};

// One item of the exercise type, in definition order.
struct TExpertAnswerItem {
    QString Name;
    bool Analyse = false;  // part of the answer
    bool Readable = false; // bound to a control whose value can be read
    QString Answer;        // the learner's answer text (only when Readable)
};

// An expected value of a compact result with the index of the answer item it belongs to.
struct TExpertExpectedValue {
    QString Expected;
    int Item = -1;
};

struct TExpertRuleMatch {
    int ResultType = rtNone;
    int Points = 0;  // summed points of the true conditions of the matching rule
    int Rule = -1;   // index of the matching rule
};

// The four-character code of the classic Soundex algorithm: the first letter upper-cased, then
// the digits of the following consonant groups, padded with "0". Empty for an empty text.
QString Soundex(const QString &text);

// One condition's compare of an answer text with the rule's value; false for an unknown
// operator. The operator is matched without regard to case.
bool CompareAnswerText(const QString &answer, const QString &op, const QString &value);

// True when the texts are equal ignoring case once every character up to the blank is removed.
bool SameCompactValue(const QString &answer, const QString &expected);

// The compact result compared with the answer items: each analysed item takes the next expected
// value (also one that cannot be read); the readable ones must all match. An empty compact
// result matches; one that compares nothing does not. With `collect` the pairs compared are
// appended there.
bool CompareCompact(const QString &compact, const QList<TExpertAnswerItem> &items,
                    QList<TExpertExpectedValue> *collect = nullptr);

// The first rule that applies in trial `trialNumber` (rules of a later trial than `trialMax`
// count as of trial `trialMax`) and matches the answer. With `collect`, the first right rule
// with a compact result leaves its expected values there.
TExpertRuleMatch MatchRules(const QList<TExpertRule> &rules, const QList<TExpertAnswerItem> &items, int trialNumber,
                            int trialMax, QList<TExpertExpectedValue> *collect = nullptr);

// The rules of the modules view's current record, in the rules view's order, each with its
// conditions in table order.
QList<TExpertRule> ReadRulesOfCurrentModule(TExpertDataModule &data);
