#pragma once
// What the player remembers of one learner in one project: per tracked page how far the
// learner got, the points reached, the minutes spent and the interaction lines of its
// exercises; and the learner store, named values that scripts keep between sessions.
//
// The record travels as two INI texts (the files ".sta" and ".int", or the body of the course
// server's record commands):
//
//   [Options]                      [StructurePoints]       [Interactions-1.2.]
//   Version=300                    Item1.2.=78             "course_id","student_id",...
//   LoginCount=3                                           "K1","anna",...
//                                  [StructureTime]
//   [StructureState]               Item.=1.2500000000
//   Value0=unbearbeitet ...        Item1.2.=0.2500000000
//   Item1.2.=3
//
// Points are written as a whole percentage of the item's maximum; times as hours with ten
// decimals. Only items with an index string are written.
#include "vcl/IniFiles.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TKivPage;
class TTreeNode;
class TTreeNodes;

// How far the learner got on a page; only ever raised.
enum TKivUserState : int {
    usNotStarted = 0, // "unbearbeitet"
    usVisited = 1,    // "bearbeitet"
    usPartlyDone = 2, // "teilw. fertig"
    usDone = 3,       // "fertig"
};

// The record of one page.
class TKivUserDataItem
{
public:
    int ItemID = 0;      // the page's ID
    QString ItemIdx;     // the page's index string; only items with one are written
    int State = usNotStarted;
    int Points = -1;     // -1: none set
    int PointsMax = 0;
    int Time = 0;        // whole minutes
    QStringList Interactions;
    QString Caption;     // shown to the learner; not part of the stored record
    QDateTime ShowTime;  // when the page was last shown
    bool Showing = false;

    // Sets State to Value when that is higher; a state is never lowered.
    void RaiseState(int Value);
    // Points as a whole percentage of PointsMax; 0 without a maximum or without points.
    int Percent() const;
};

// A tracked page as a course describes it: its index string and page ID.
struct TKivStructureEntry
{
    QString ItemIdx;
    int ItemID = 0;
    QString Caption = {}; // the page's caption in the tree, where the tree is at hand
};

// The index strings and IDs of every page of the tree that has an index string, in tree order.
QList<TKivStructureEntry> StructureOfTree(TTreeNodes *Tree);

// Hours as the record writes them: fixed notation, a full stop, ten decimals.
QString FormatRecordHours(int Minutes);
// A number written with a full stop; false for anything else (and for infinities).
bool ReadRecordNumber(const QString &Text, double &Value);

// The header line of every interactions section.
QString InteractionsHeader();

class TKivUserData
{
public:
    TKivUserData();
    virtual ~TKivUserData();
    TKivUserData(const TKivUserData &) = delete;
    TKivUserData &operator=(const TKivUserData &) = delete;

    QString UserName;
    QString Password;
    QString SessionId;
    int PreviousTime = 0; // whole minutes from earlier sessions
    int LoginCount = 0;
    QDateTime LoginTime;  // of this session; invalid before a login

    const std::vector<std::unique_ptr<TKivUserDataItem>> &Items() const { return FItems; }
    TKivUserDataItem *AddItem(int ItemID, const QString &ItemIdx);
    TKivUserDataItem *FindItem(int ItemID) const;
    void ClearItems() { FItems.clear(); }

    // The item of the page (by ID); with Create a missing one is made, with the page's index
    // string when it is not a plain page.
    TKivUserDataItem *ItemFor(TKivPage *Page, bool Create);

    // The page became visible / was left (see the .cpp for the rules).
    void PageShown(TKivPage *Page);
    void PageHidden(TKivPage *Page);
    // The state a page has from its children in the tree: done without children.
    int DerivedState(TTreeNode *Node);

    // The texts of the record and of the interactions, as lines (joined with CR LF).
    QStringList RecordText() const;
    QStringList InteractionsText() const;
    // Minutes of all sessions: this one so far and the earlier ones.
    int TotalMinutes() const;

    // Replaces the items by those the structure names, with states, points, times and
    // interaction lines from the record lines; LoginCount and PreviousTime from them as well.
    // Whatever the lines hold, nothing is read beyond them.
    void ReadRecord(const QStringList &Lines, const QList<TKivStructureEntry> &Structure);

    // Adds what sessions without this record did: states only rise, times add up, points keep
    // the higher share, interaction lines are appended unless already there; items are matched
    // by index string.
    void MergeChanges(const TKivUserData &Changes);

    // The learner store: values kept in memory until it has a file name, then saved with the
    // record.
    TMemIniFile &Store() { return FStore; }
    const TMemIniFile &Store() const { return FStore; }
    QString ReadStoreValue(const QString &Section, const QString &Key) const;
    void WriteStoreValue(const QString &Section, const QString &Key, const QString &Value);

    // The clock the visit times come from; tests set their own.
    using TClock = std::function<QDateTime()>;
    void SetClock(TClock Clock) { FClock = std::move(Clock); }
    QDateTime Now() const { return FClock(); }

private:
    std::vector<std::unique_ptr<TKivUserDataItem>> FItems;
    TMemIniFile FStore;
    TClock FClock;
};
