/*
 * Loads the exercise modules of a group and category from the database and orders them for test
 * runs. LoadExpertExercises reads every module in sort order and resolves the group, which is the
 * frame's own, an id or a text in a title. It then takes the module that is the group itself if
 * that is an exercise, or else gathers the exercises nested below it through collectUnderGroup.
 * Entries move between vectors as unique_ptrs and leave null slots behind. ComposeTestRun reorders
 * the resulting list in place with MoveEntry for each pass and updates the page and exercise
 * counts.
 */
#include "ExpertExerciseList.h"

#include "KivExpertDBase.h"
#include "KivExpertDefs.h"

#include <QHash>
#include <QSet>

#include <algorithm>

KIV_REGISTER_CLASSES(TKivExpertPageInfo)

TKivExpertPageInfo::TKivExpertPageInfo(QObject *Parent) : TPersistent(Parent) {}
TKivExpertPageInfo::~TKivExpertPageInfo() = default;

TKivExpertObjState *TKivExpertPageInfo::ResponseStateOf(const QObject *Control) const
{
    // A null Control matches nothing, even a state whose control is null.
    for (const auto &state : States)
        if (state && Control && state->Control() == Control)
            return state.get();
    return nullptr;
}

TKivExpertObjState *TKivExpertPageInfo::ResponseStateOf(const QObject *Control, TKivExpertItemType ItemType) const
{
    for (const auto &state : States)
        if (state && Control && state->Control() == Control && state->ItemType() == ItemType)
            return state.get();
    return nullptr;
}

namespace {

// Integer value of a text as the connection's filters read it; `ok` false for anything else.
int filterNumber(const QString &text, bool &ok)
{
    // Surrounding blanks are allowed, so " 12 " reads as 12. "12a" and an empty text set ok to
    // false.
    return text.trimmed().toInt(&ok);
}

// The exercises below group `group` taken from `side` into `list`: depth first, in the side
// list's order, descending into a group as soon as it is met. An explicit stack keeps a deep
// chain of groups from exhausting the program's stack; a group is entered once, so groups that
// name each other as parents end the walk.
void collectUnderGroup(TKivExpertPageInfos &side, int group, int categoryId, TKivExpertPageInfos &list)
{
    struct Frame {
        int Group;
        size_t Next;
    };
    QSet<int> entered{group};
    std::vector<Frame> stack{{group, 0}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        // Every entry has been scanned for this group, so the parent frame resumes at its own
        // Next.
        if (frame.Next >= side.size()) {
            stack.pop_back();
            continue;
        }
        std::unique_ptr<TKivExpertPageInfo> &entry = side[frame.Next++];
        // Entries already moved to `list` are null. Group 0 accepts every entry whatever its
        // parent.
        if (!entry || (frame.Group != 0 && entry->ParentModule != frame.Group))
            continue;
        if (entry->IsExercise()) {
            if (categoryId == 0 || categoryId == entry->Category)
                list.push_back(std::move(entry));
        } else if (frame.Group != 0 && !entered.contains(entry->ModuleID)) {
            entered.insert(entry->ModuleID);
            // push_back may reallocate the vector, which invalidates the `frame` reference.
            stack.push_back({entry->ModuleID, 0}); // `frame` is not used after this
        }
    }
}

} // namespace

int ExpertCategoryId(TExpertDataModule &data, const QString &category, bool &found)
{
    // Stays true unless a name lookup finds no category.
    found = true;
    if (category.isEmpty())
        return 0;
    bool ok = false;
    const int id = filterNumber(category, ok);
    // -1 is not taken as an id and goes on to the name lookup. Any other number is returned
    // without checking that such a category exists.
    if (ok && id != -1)
        return id;
    TSqlQuery query(data.Database(), QStringLiteral("SELECT id, name FROM Category ORDER BY rowid"));
    while (query.Next())
        if (query.Value(1).toString().compare(category, Qt::CaseInsensitive) == 0)
            return query.Value(0).toInt();
    found = false;
    return 0;
}

TKivExpertPageInfos LoadExpertExercises(TExpertDataModule &data, int categoryId, const QString &group, int frameDefId,
                                        bool &groupFound)
{
    groupFound = true;
    bool ok = false;
    // The sign is dropped, so "-7" means group 7, and a text that is not a number gives 0.
    int g = std::abs(filterNumber(group, ok));
    if (!ok)
        g = 0;
    // Searched means a group was named. An empty text or "0" falls back to the frame's own module
    // below.
    bool searched = !group.isEmpty() && group != u"0";

    TSqlQuery query(data.Database(), QStringLiteral("SELECT id, Title, DefName, ParentModule, Category, MaxPoints "
                                                    "FROM ExpertModule ORDER BY SortIndex, rowid"));
    TKivExpertPageInfos rows;
    QList<QString> defNames;
    while (query.Next()) {
        auto entry = std::make_unique<TKivExpertPageInfo>();
        entry->ModuleID = query.Value(0).toInt();
        entry->Title = query.Value(1).toString();
        const QString defName = query.Value(2).toString();
        entry->ParentModule = query.Value(3).toInt();
        entry->Category = query.Value(4).toInt();
        entry->MaxPoints = query.Value(5).toInt();
        // A module is an exercise when its DefName is not empty and has no colon, so names such as
        // "ID:..." mark groups.
        entry->SetExercise(!defName.isEmpty() && !defName.contains(u':'));
        entry->Level = entry->IsExercise() ? 1 : 0;
        defNames.append(defName);
        rows.push_back(std::move(entry));
    }

    if (!searched) {
        // For example, frameDefId 42 looks for the DefName "ID:42" without regard to case. If none
        // exists, searched stays false and g stays 0.
        const QString ownGroup = QStringLiteral("ID:") + QString::number(frameDefId);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (defNames[qsizetype(i)].compare(ownGroup, Qt::CaseInsensitive) == 0) {
                g = rows[i]->ModuleID;
                searched = true;
                break;
            }
        }
    }

    bool found = false;
    TKivExpertPageInfos list, side;
    for (std::unique_ptr<TKivExpertPageInfo> &entry : rows) {
        // The first row that matches fixes g and later rows are not checked again. Within a row,
        // the id is tried before the title text, and the title search is case-sensitive.
        if (searched && !found) {
            if (entry->ModuleID == g) {
                found = true;
            } else if (!group.isEmpty() && entry->Title.contains(group)) {
                found = true;
                g = entry->ModuleID;
            }
        }
        // When the group is itself an exercise, only rows with its id go to `list` and every other
        // row goes to `side`.
        if (entry->IsExercise() && entry->ModuleID == g)
            list.push_back(std::move(entry));
        else
            side.push_back(std::move(entry));
    }
    if (searched && !found) {
        groupFound = false;
        return {};
    }
    // The nested walk runs only when the group id was not an exercise.
    if (list.empty())
        collectUnderGroup(side, g, categoryId, list);
    return list;
}

// ---------------------------------------------------------------------------------------------

void MoveEntry(TKivExpertPageInfos &entries, int from, int to)
{
    // Positions out of range and equal positions are ignored.
    if (from < 0 || to < 0 || size_t(from) >= entries.size() || size_t(to) >= entries.size() || from == to)
        return;
    // On ABCD, from 1 to 3 gives ACDB, and from 3 to 1 gives ADBC.
    if (from < to)
        std::rotate(entries.begin() + from, entries.begin() + from + 1, entries.begin() + to + 1);
    else
        std::rotate(entries.begin() + to, entries.begin() + from, entries.begin() + from + 1);
}

void ComposeTestRun(TKivExpertPageInfos &entries, const TTestRunSettings &settings, bool first,
                    QRandomGenerator &random, TTestRunCounts &counts)
{
    // Only the first n entries take part in the run; entries behind them are left out.
    int n = int(entries.size());
    const bool superlearning = settings.Training == TTestTrainingKind::Superlearning;
    if (superlearning) {
        if (first) {
            for (auto &entry : entries)
                entry->Level = settings.LevelStart;
        } else {
            // The loop walks backward because moving entry i to the end shifts only entries that
            // were already checked.
            for (int i = n - 1; i >= 0; --i) {
                TKivExpertPageInfo &entry = *entries[size_t(i)];
                entry.Level = std::min(entry.Level, settings.LevelMax);
                if (entry.Level == 0) {
                    MoveEntry(entries, i, int(entries.size()) - 1);
                    --n;
                }
            }
            // On a later superlearning pass, the page count starts from the exercises that remain.
            counts.PageCount = n;
        }
    }
    if (first || superlearning) {
        if (settings.ExerciseMax > 0)
            counts.PageCount = std::min(settings.ExerciseMax, counts.PageCount);
        counts.ExerciseCount = counts.PageCount;
        counts.PageCount += (settings.HasStartPage ? 1 : 0) + (settings.HasEndPage ? 1 : 0);
    }
    if (settings.Training == TTestTrainingKind::Permute || superlearning) {
        for (int i = 0; i + 1 < n; ++i) {
            // Position i receives a random one of the n - i entries from i onward, so each order
            // is equally likely.
            const int r = int(random.bounded(quint32(n - i)));
            MoveEntry(entries, i + r, i);
        }
    }
    if (settings.MixCategories && settings.ExerciseMax > 0) {
        QList<int> categories;
        for (int i = 0; i < n; ++i)
            if (!categories.contains(entries[size_t(i)]->Category))
                categories.append(entries[size_t(i)]->Category);
        QHash<int, int> quota;
        int remaining = counts.ExerciseCount;
        for (int j = 0; j < categories.size(); ++j) {
            // Shares are split in order of first appearance, with the remainder going to later
            // categories: 10 exercises over 3 categories give 3, 3 and 4.
            const int share = remaining / int(categories.size() - j);
            quota[categories[j]] = share;
            remaining -= share;
        }
        int accepted = 0;
        // An entry whose category still has quota stays in place and p moves on. Otherwise the
        // entry moves to n - 1 and p is checked again. step limits the walk to n moves in all.
        for (int step = 0, p = 0; step < n && accepted < counts.ExerciseCount && p < n; ++step) {
            int &left = quota[entries[size_t(p)]->Category];
            if (left > 0) {
                --left;
                ++accepted;
                ++p;
            } else {
                MoveEntry(entries, p, n - 1);
            }
        }
    }
}
