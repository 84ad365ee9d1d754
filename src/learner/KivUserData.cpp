/*
 * Keeps one learner's record of tracked pages and converts it to and from INI lines. Showing and
 * leaving a page update that page's item: its state, its clock and its minutes. Leaving also
 * raises the states of the pages above it from their children in the tree. ReadRecord rebuilds the
 * items from record lines against a course structure, MergeChanges folds another record's progress
 * into this one, and RecordText and InteractionsText write it back. The record owns its items in a
 * vector of unique pointers, so item pointers handed out stay valid until ReadRecord or ClearItems
 * clears the vector.
 */
#include "learner/KivUserData.h"

#include "common/TTools.h"
#include "pages/KivContainer.h"
#include "vcl/ComCtrls.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString optionsSection = QStringLiteral("Options");
const QString stateSection = QStringLiteral("StructureState");
const QString pointsSection = QStringLiteral("StructurePoints");
const QString timeSection = QStringLiteral("StructureTime");
const QString interactionsPrefix = QStringLiteral("Interactions-");

// A number from the record as an int, rounded; values beyond the int range are clamped.
int roundedNumber(double Value)
{
    // The value is clamped before lround because turning an out-of-range double into an int is
    // undefined; for example 3e9 becomes INT_MAX.
    constexpr double high = double(std::numeric_limits<int>::max());
    constexpr double low = double(std::numeric_limits<int>::min());
    return int(std::lround(std::clamp(Value, low, high)));
}

// Missing, non-numeric or infinite text gives 0. Example: the hours text "0.25" with Scale 60
// gives 15 minutes.
int readRoundedNumber(const TMemIniFile &Ini, const QString &Section, const QString &Key, double Scale)
{
    double value = 0;
    if (!ReadRecordNumber(Ini.ReadString(Section, Key, QString()), value))
        return 0;
    return roundedNumber(value * Scale);
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TKivUserDataItem::RaiseState(int Value)
{
    // Lower values are ignored and higher ones are capped at usDone, so a stray 7 from a record
    // becomes 3.
    if (Value > State)
        State = std::min(Value, int(usDone));
}

// Example: Points 39 with PointsMax 50 gives 78. The unset value -1 gives 0.
int TKivUserDataItem::Percent() const
{
    if (PointsMax <= 0 || Points <= 0)
        return 0;
    return int(std::lround(double(Points) / PointsMax * 100.0));
}

QList<TKivStructureEntry> StructureOfTree(TTreeNodes *Tree)
{
    QList<TKivStructureEntry> entries;
    if (!Tree)
        return entries;
    // Answered from what the nodes tell without making their pages.
    for (int i = 0; i < Tree->Count(); ++i) {
        TKivPageIdentity identity;
        // Nodes without a page identity and plain pages (ptPage) are skipped; of the rest, only
        // nodes with a non-empty index become entries.
        if (!PageIdentityOfNode(Tree->Item(i), identity) || identity.PageType == ptPage)
            continue;
        const QString index = AICCIndexOfNode(Tree->Item(i));
        if (!index.isEmpty())
            entries.append({index, identity.ID, Tree->Item(i)->Text()});
    }
    return entries;
}

QString FormatRecordHours(int Minutes)
{
    // QString::number ignores the locale, so the separator is always a full stop. Example: 75
    // minutes gives "1.2500000000".
    return QString::number(Minutes / 60.0, 'f', 10);
}

bool ReadRecordNumber(const QString &Text, double &Value)
{
    bool ok = false;
    const double number = Text.trimmed().toDouble(&ok); // the C locale: a full stop
    // Infinite values are refused so that later scaling and rounding only see finite numbers.
    if (!ok || !std::isfinite(number))
        return false;
    Value = number;
    return true;
}

QString InteractionsHeader()
{
    return QStringLiteral("\"course_id\",\"student_id\",\"lession_id\",\"page_id\",\"objective_id\",\"expert_id\","
                          "\"datetime\",\"title\",\"type_interaction\",\"trials\",\"points\",\"points_max\","
                          "\"student_response\"");
}

// ---------------------------------------------------------------------------------------------

TKivUserData::TKivUserData() : FClock([] { return QDateTime::currentDateTime(); }) {}

TKivUserData::~TKivUserData() = default;

TKivUserDataItem *TKivUserData::AddItem(int ItemID, const QString &ItemIdx)
{
    // Duplicate IDs are not checked here; ItemFor calls FindItem first. The record keeps ownership
    // of the new item.
    auto item = std::make_unique<TKivUserDataItem>();
    item->ItemID = ItemID;
    item->ItemIdx = ItemIdx;
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

TKivUserDataItem *TKivUserData::FindItem(int ItemID) const
{
    // A linear search; with duplicate IDs the first item added wins.
    for (const auto &item : FItems) {
        if (item->ItemID == ItemID)
            return item.get();
    }
    return nullptr;
}

TKivUserDataItem *TKivUserData::ItemFor(TKivPage *Page, bool Create)
{
    if (!Page)
        return nullptr;
    if (TKivUserDataItem *item = FindItem(Page->ID()))
        return item;
    if (!Create)
        return nullptr;
    // A plain page gets an empty index, so its item is tracked in memory but RecordText never
    // writes it.
    return AddItem(Page->ID(), Page->PageType() != ptPage ? Page->AICCIndexStr() : QString());
}

void TKivUserData::PageShown(TKivPage *Page)
{
    TKivUserDataItem *item = ItemFor(Page, true);
    // While the page is already showing, its first ShowTime stands, so being shown twice does not
    // restart the clock.
    if (!item || item->Showing)
        return;
    item->Showing = true;
    item->ShowTime = Now();
    item->RaiseState(usVisited);
}

void TKivUserData::PageHidden(TKivPage *Page)
{
    // Leaving a page that was never shown still creates its item and still runs the state walk
    // below.
    TKivUserDataItem *item = ItemFor(Page, true);
    if (!item)
        return;
    if (item->Showing) {
        item->Showing = false;
        // Only whole minutes count; a clock set back adds nothing.
        const qint64 minutes = item->ShowTime.secsTo(Now()) / 60;
        if (minutes > 0)
            item->Time = int(std::min<qint64>(qint64(item->Time) + minutes, std::numeric_limits<int>::max()));
    }
    // The page itself and each page above it take the state their children give them.
    TTreeNode *node = Page->GetNode();
    TKivPage *page = Page;
    while (page) {
        // A page without a tree node gets usDone here, because DerivedState treats a null node as
        // having no children. The walk stops at the first node that has no page.
        const int derived = DerivedState(node);
        // Skipping usNotStarted avoids creating empty items for ancestors. RaiseState would ignore
        // the value anyway.
        if (derived != usNotStarted)
            ItemFor(page, true)->RaiseState(derived);
        node = node ? node->Parent() : nullptr;
        page = PageOfNode(node);
    }
}

int TKivUserData::DerivedState(TTreeNode *Node)
{
    // Children without a page identity are ignored; no children at all counts as done.
    if (!Node || Node->Count() == 0)
        return usDone;
    int lowest = usDone;
    int highest = usNotStarted;
    bool any = false;
    for (int i = 0; i < Node->Count(); ++i) {
        TKivPageIdentity child;
        if (!PageIdentityOfNode(Node->Item(i), child))
            continue;
        const TKivUserDataItem *item = FindItem(child.ID);
        const int state = item ? item->State : usNotStarted;
        lowest = std::min(lowest, state);
        highest = std::max(highest, state);
        any = true;
    }
    if (!any || lowest == highest)
        return any ? lowest : usDone;
    // Mixed states give usPartlyDone when one child is done, else usVisited. Examples: children at
    // 3 and 0 give 2; at 2 and 1 give 1; at 3 and 3 give 3.
    return highest == usDone ? usPartlyDone : usVisited;
}

int TKivUserData::TotalMinutes() const
{
    qint64 minutes = PreviousTime;
    if (LoginTime.isValid())
        minutes += std::max<qint64>(0, LoginTime.secsTo(Now()) / 60);
    return int(std::clamp<qint64>(minutes, 0, std::numeric_limits<int>::max()));
}

QStringList TKivUserData::RecordText() const
{
    QStringList lines;
    // The sections always come in the same order, and the three item loops walk FItems in the same
    // order.
    lines << QStringLiteral("[Options]") << QStringLiteral("Version=300") << QStringLiteral("LoginCount=%1").arg(LoginCount)
          << QString();
    lines << u'[' + stateSection + u']' << QStringLiteral("Value0=unbearbeitet") << QStringLiteral("Value1=bearbeitet")
          << QStringLiteral("Value2=teilw. fertig") << QStringLiteral("Value3=fertig");
    for (const auto &item : FItems) {
        if (!item->ItemIdx.isEmpty())
            lines << QStringLiteral("Item%1=%2").arg(item->ItemIdx).arg(item->State);
    }
    lines << QString() << u'[' + pointsSection + u']';
    for (const auto &item : FItems) {
        if (!item->ItemIdx.isEmpty())
            lines << QStringLiteral("Item%1=%2").arg(item->ItemIdx).arg(item->Percent());
    }
    // The key "Item." holds the minutes of all sessions, including this one so far, as hours.
    lines << QString() << u'[' + timeSection + u']' << QStringLiteral("Item.=") + FormatRecordHours(TotalMinutes());
    for (const auto &item : FItems) {
        if (!item->ItemIdx.isEmpty())
            lines << QStringLiteral("Item%1=%2").arg(item->ItemIdx, FormatRecordHours(item->Time));
    }
    return lines;
}

QStringList TKivUserData::InteractionsText() const
{
    QStringList lines;
    for (const auto &item : FItems) {
        if (item->ItemIdx.isEmpty() || item->Interactions.isEmpty())
            continue;
        // Each section starts with a blank line and the shared header, followed by the item's
        // stored lines unchanged.
        lines << QString() << u'[' + interactionsPrefix + item->ItemIdx + u']' << InteractionsHeader();
        lines << item->Interactions;
    }
    return lines;
}

void TKivUserData::ReadRecord(const QStringList &Lines, const QList<TKivStructureEntry> &Structure)
{
    // Clearing first frees every earlier item, so pointers from FindItem or ItemFor are dangling
    // after this call.
    FItems.clear();
    TMemIniFile ini;
    ini.SetStrings(Lines);
    LoginCount = std::max(0, ini.ReadInteger(optionsSection, QStringLiteral("LoginCount"), 0));
    PreviousTime = std::max(0, readRoundedNumber(ini, timeSection, QStringLiteral("Item."), 60));
    // Items come only from Structure, so record entries for pages the structure does not name are
    // dropped.
    for (const TKivStructureEntry &entry : Structure) {
        TKivUserDataItem *item = AddItem(entry.ItemID, entry.ItemIdx);
        item->Caption = entry.Caption;
        const QString key = QStringLiteral("Item") + entry.ItemIdx;
        // A stored state outside 0..3 is clamped before it is applied.
        item->RaiseState(std::clamp(ini.ReadInteger(stateSection, key, 0), 0, int(usDone)));
        // The player writes whole percentages; a course server may report a fraction of 1.
        // A number with a decimal point is such a fraction.
        double points = 0;
        const QString pointsText = ini.ReadString(pointsSection, key, QString());
        if (ReadRecordNumber(pointsText, points))
            item->Points = roundedNumber(pointsText.contains(u'.') ? points * 100 : points);
        else
            item->Points = 0;
        // With the maximum fixed at 100, Percent() returns the stored points unchanged.
        item->PointsMax = 100;
        item->Time = std::max(0, readRoundedNumber(ini, timeSection, key, 60));
        const QStringList interactions = ini.ReadSectionValues(interactionsPrefix + entry.ItemIdx);
        if (interactions.size() > 1)
            item->Interactions = interactions.mid(1);
    }
}

void TKivUserData::MergeChanges(const TKivUserData &Changes)
{
    // The same capped addition serves for minutes and for LoginCount.
    const auto addMinutes = [](int A, int B) { return int(std::min<qint64>(qint64(A) + B, std::numeric_limits<int>::max())); };
    PreviousTime = addMinutes(PreviousTime, Changes.PreviousTime);
    LoginCount = addMinutes(LoginCount, Changes.LoginCount);
    for (const auto &change : Changes.FItems) {
        if (change->ItemIdx.isEmpty())
            continue;
        const auto found = std::find_if(FItems.begin(), FItems.end(),
                                        [&](const auto &item) { return item->ItemIdx == change->ItemIdx; });
        // A change for an index this record does not hold is dropped.
        if (found == FItems.end())
            continue;
        TKivUserDataItem &item = **found;
        item.RaiseState(change->State);
        item.Time = addMinutes(item.Time, change->Time);
        // The higher percentage wins, and points and maximum are copied as a pair. Example: a
        // change at 90 replaces an item at 78.
        if (change->Percent() > item.Percent()) {
            item.Points = change->Points;
            item.PointsMax = change->PointsMax;
        }
        for (const QString &line : change->Interactions) {
            // Lines are compared by exact text, so a line that differs only in its time stamp is
            // appended again.
            if (!item.Interactions.contains(line))
                item.Interactions.append(line);
        }
    }
}

QString TKivUserData::ReadStoreValue(const QString &Section, const QString &Key) const
{
    // Values are stored escaped and come back unescaped, so WriteStoreValue and ReadStoreValue
    // must be used as a pair.
    return kiv::Unescape(FStore.ReadString(Section, Key, QString()));
}

void TKivUserData::WriteStoreValue(const QString &Section, const QString &Key, const QString &Value)
{
    FStore.WriteString(Section, Key, kiv::Escape(Value));
}
