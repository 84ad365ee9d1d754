/*
 * Checks a learner's answers against an exercise's rules. MatchRules goes through the rules in
 * order and returns the first one that applies to the current trial and whose compact result and
 * conditions hold. A compact result is a comma list matched position by position against the
 * analysed items (CompareCompact). Each condition compares one named item using an operator of
 * CompareAnswerText, which includes Soundex codes. ReadRulesOfCurrentModule builds the rules from
 * the data module's rule and condition views.
 */
#include "ExpertRules.h"

#include "KivExpertDBase.h"

#include "vcl/Classes.h"

namespace {

// Soundex digits of the letters A to Z; 0 for vowels and Y, -1 for H and W, which do not
// separate two consonants of the same group.
constexpr int SoundexDigits[26] = {0, 1, 2, 3, 0, 1, 2, -1, 0, 2, 2, 4, 5, 5, 0, 1, 2, 6, 2, 3, 0, 1, -1, 2, 0, 2};

int soundexScore(QChar c)
{
    // Characters outside A to Z, such as accented letters, score 0 like vowels.
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return SoundexDigits[u - u'A'];
    if (u >= u'a' && u <= u'z')
        return SoundexDigits[u - u'a'];
    return 0;
}

QString withoutControlsAndBlanks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Characters at or below 32, which are control characters and the space, are dropped, so "a b"
    // and "ab" count as the same compact value.
    for (QChar c : text)
        if (c.unicode() > 32)
            result.append(c);
    return result;
}

QStringList commaList(const QString &text)
{
    TStringList list;
    // Splitting, including any quoting, follows TStringList's comma text rules.
    list.SetCommaText(text);
    return list.ToStringList();
}

const TExpertAnswerItem *findItem(const QList<TExpertAnswerItem> &items, const QString &name)
{
    // The first item whose name matches without regard to case wins.
    for (const TExpertAnswerItem &item : items)
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

// A condition's compare against the item of that name; false when there is no such item or its
// control cannot be read.
bool compareItem(const QList<TExpertAnswerItem> &items, const TExpertCondition &condition)
{
    const TExpertAnswerItem *item = findItem(items, condition.DefName);
    return item && item->Readable && CompareAnswerText(item->Answer, condition.Compare, condition.Value);
}

} // namespace

QString Soundex(const QString &text)
{
    constexpr int length = 4;
    if (text.isEmpty())
        return {};
    QString code(text.at(0).toUpper());
    // The first letter is kept uppercased, and its score seeds `previous`, so a following letter
    // of the same group is not coded again.
    int previous = soundexScore(text.at(0));
    for (qsizetype i = 1; i < text.size() && code.size() < length; ++i) {
        const int score = soundexScore(text.at(i));
        if (score > 0 && score != previous)
            code.append(QChar(u'0' + score));
        // A vowel (0) resets `previous`, so the same group after a vowel is coded again, while H
        // and W (-1) keep it.
        if (score != -1)
            previous = score;
    }
    // Short codes are padded with zeros, so "A" gives "A000".
    return code.leftJustified(length, u'0');
}

bool CompareAnswerText(const QString &answer, const QString &op, const QString &value)
{
    // Operators match without regard to case, so "IN" and "Contains" work too.
    const QString o = op.toLower();
    if (o == u"=")
        return answer.compare(value, Qt::CaseInsensitive) == 0;
    if (o == u"==")
        return answer == value;
    if (o == u"!=")
        return answer.compare(value, Qt::CaseInsensitive) != 0;
    if (o == u"<")
        return QString::localeAwareCompare(answer.toUpper(), value.toUpper()) < 0;
    if (o == u">")
        return QString::localeAwareCompare(answer.toUpper(), value.toUpper()) > 0;
    // An empty text occurs nowhere, as a substring search for nothing finds nothing.
    if (o == u"in")
        return !answer.isEmpty() && value.toUpper().contains(answer.toUpper());
    if (o == u"contains")
        return !value.isEmpty() && answer.toUpper().contains(value.toUpper());
    if (o == u"soundex")
        return Soundex(answer) == Soundex(value);
    // An unknown operator never matches.
    return false;
}

bool SameCompactValue(const QString &answer, const QString &expected)
{
    return withoutControlsAndBlanks(answer).compare(withoutControlsAndBlanks(expected), Qt::CaseInsensitive) == 0;
}

bool CompareCompact(const QString &compact, const QList<TExpertAnswerItem> &items, QList<TExpertExpectedValue> *collect)
{
    // An empty compact result demands nothing, so a rule with neither a compact result nor
    // conditions always matches.
    if (compact.isEmpty())
        return true;
    const QStringList expected = commaList(compact);
    bool result = false;
    bool compared = false;
    qsizetype position = 0;
    for (int i = 0; i < items.size() && position < expected.size(); ++i) {
        const TExpertAnswerItem &item = items[i];
        if (!item.Analyse)
            continue;
        // The position moves on for every analysed item, readable or not, so an unreadable item
        // consumes its own expected value instead of shifting the rest.
        const QString &value = expected[position++];
        if (!item.Readable)
            continue;
        const bool same = SameCompactValue(item.Answer, value);
        // The result is the AND of every compared item; when no item could be compared, it stays
        // false. Expected values beyond the analysed items go unchecked.
        result = compared ? result && same : same;
        compared = true;
        if (collect)
            collect->append({value, i});
    }
    return result;
}

TExpertRuleMatch MatchRules(const QList<TExpertRule> &rules, const QList<TExpertAnswerItem> &items, int trialNumber,
                            int trialMax, QList<TExpertExpectedValue> *collect)
{
    bool collecting = collect != nullptr;
    for (int r = 0; r < rules.size(); ++r) {
        const TExpertRule &rule = rules[r];
        int trial = rule.Trial;
        // trialMax caps the rule's trial: Trial 5 with trialMax 3 acts as 3.
        if (trialMax != 0)
            trial = std::min(trial, trialMax);
        // Trial 0 applies at every trial; Trial t applies only up to trial t.
        if (trial != 0 && trial < trialNumber)
            continue;

        bool match = false;
        bool firstTerm = false;
        if (!rule.CompactResult.isEmpty() || rule.Conditions.isEmpty()) {
            // Only the first right rule that has a compact result fills `collect`.
            const bool collectHere = collecting && rule.ResultType == rtRight && !rule.CompactResult.isEmpty();
            match = CompareCompact(rule.CompactResult, items, collectHere ? collect : nullptr);
            if (collectHere)
                collecting = false;
            // Setting firstTerm here makes the conditions combine with the compact match.
            firstTerm = true;
        }
        int points = 0;
        for (const TExpertCondition &condition : rule.Conditions) {
            const bool c = compareItem(items, condition);
            // Points add up for every condition that holds, whatever the combination.
            if (c)
                points += condition.Points;
            // Without a compact result, the first condition sets the match by itself.
            if (!firstTerm) {
                match = c;
                firstTerm = true;
            } else if (condition.Combine == 0) {
                match = match && c;
            } else if (condition.Combine == 1) {
                match = match || c;
            }
        }
        if (!rule.Conditions.isEmpty())
            match = match && points >= rule.DetailMinPoints;
        if (match)
            return {rule.ResultType, points, r};
    }
    // A default result is returned when no rule matches.
    return {};
}

QList<TExpertRule> ReadRulesOfCurrentModule(TExpertDataModule &data)
{
    QList<TExpertRule> rules;
    TExpertTableView &ruleView = data.Rules();
    TExpertTableView &conditionView = data.Conditions();
    if (!ruleView.Active())
        return rules;
    // Records are numbered from 1.
    for (int recNo = 1; recNo <= ruleView.RecordCount(); ++recNo) {
        ruleView.SetRecNo(recNo);
        TExpertRule rule;
        rule.Id = ruleView.Value(QStringLiteral("id")).toInt();
        rule.ResultType = ruleView.Value(QStringLiteral("ResultType")).toInt();
        rule.Trial = ruleView.Value(QStringLiteral("Trial")).toInt();
        rule.PointsFunc = ruleView.Value(QStringLiteral("PointsFunc")).toInt();
        rule.Points = ruleView.Value(QStringLiteral("Points")).toInt();
        rule.FBText = ruleView.Value(QStringLiteral("FBText")).toString();
        rule.CompactResult = ruleView.Value(QStringLiteral("CompactResult")).toString();
        rule.DetailMinPoints = ruleView.Value(QStringLiteral("DetailMinPoints")).toInt();
        // Every record the condition view holds at this point is added to this rule.
        for (int c = 1; conditionView.Active() && c <= conditionView.RecordCount(); ++c) {
            rule.Conditions.append({conditionView.ValueAt(c, QStringLiteral("Combine")).toInt(),
                                    conditionView.ValueAt(c, QStringLiteral("DefName")).toString(),
                                    conditionView.ValueAt(c, QStringLiteral("Compare")).toString(),
                                    conditionView.ValueAt(c, QStringLiteral("Value")).toString(),
                                    conditionView.ValueAt(c, QStringLiteral("Points")).toInt()});
        }
        rules.append(rule);
    }
    // The rule view is left on its first record.
    ruleView.First();
    return rules;
}
