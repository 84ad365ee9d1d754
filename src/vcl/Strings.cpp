// TStrings and TStringList.
#include "Classes.h"
#include "Filer.h"
#include "RTLConsts.h"

#include <algorithm>

using namespace RTLConsts;

TStrings::TStrings(QObject *parent) : TPersistent(parent) {}

TStrings::~TStrings() = default;

// Msg is a format string: QString::arg puts Data into its placeholder, so SListIndexError with
// Index 7 reports 7. The function always throws and never returns.
void TStrings::Error(const QString &Msg, int Data) const
{
    throw EListError(Msg.arg(Data));
}

// The generic replace is a delete followed by an insert at the same index. The object is read
// first because after Delete the index holds a different item or nothing.
void TStrings::Put(int Index, const QString &S)
{
    QObject *obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

// The base class keeps no objects: GetObject always gives nullptr and PutObject drops what it is
// given.
QObject *TStrings::GetObject(int) const
{
    return nullptr;
}

void TStrings::PutObject(int, QObject *) {}

// The string is inserted first so that PutObject then finds an item at Index.
void TStrings::InsertObject(int Index, const QString &S, QObject *AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

// The new item goes at index Count(), and that index is returned: on a list of 3, Add gives 3.
int TStrings::Add(const QString &S)
{
    const int result = Count();
    Insert(result, S);
    return result;
}

int TStrings::AddObject(const QString &S, QObject *AObject)
{
    const int result = Add(S);
    PutObject(result, AObject);
    return result;
}

// The BeginUpdate/EndUpdate pair makes the additions one update, instead of one notification per
// string.
void TStrings::AddStrings(TStrings *Strings)
{
    BeginUpdate();
    for (int i = 0; i < Strings->Count(); ++i)
        AddObject(Strings->Get(i), Strings->GetObject(i));
    EndUpdate();
}

void TStrings::AddStrings(const QStringList &Strings)
{
    BeginUpdate();
    for (const QString &s : Strings)
        Add(s);
    EndUpdate();
}

// Swaps through Put and PutObject. The first string and object are saved before index 1 is
// overwritten.
void TStrings::Exchange(int Index1, int Index2)
{
    BeginUpdate();
    const QString s1 = Get(Index1);
    QObject *o1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s1);
    PutObject(Index2, o1);
    EndUpdate();
}

// NewIndex applies to the list after the deletion: Move(0, 2) on [a, b, c] deletes a, giving [b,
// c], then inserts at 2, giving [b, c, a].
void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    BeginUpdate();
    const QString s = Get(CurIndex);
    QObject *o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
    EndUpdate();
}

// The first match wins, and case is ignored: "ABC" finds "abc".
int TStrings::IndexOf(const QString &S) const
{
    for (int i = 0; i < Count(); ++i)
        if (Get(i).compare(S, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The name is the text before the first separator; a line with no separator never matches. With
// '=' as the separator, "Port=80" matches Name "port".
int TStrings::IndexOfName(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        const qsizetype p = s.indexOf(NameValueSeparator);
        if (p >= 0 && QStringView(s).left(p).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(QObject *AObject) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

// Returns an empty string when the line has no separator.
QString TStrings::Names(int Index) const
{
    const QString s = Get(Index);
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStrings::Values(const QString &Name) const
{
    const int i = IndexOfName(Name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

// Everything after the first separator is the value, so with '=' the line "a=b=c" gives "b=c".
QString TStrings::ValueFromIndex(int Index) const
{
    const QString s = Get(Index);
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

// An empty Value removes the named line, or does nothing if there is none. An unknown name first
// gets an empty line appended, which Put then overwrites with "Name" + separator + "Value".
void TStrings::SetValues(const QString &Name, const QString &Value)
{
    int i = IndexOfName(Name);
    if (Value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    if (i < 0)
        i = Add(QString());
    Put(i, Name + NameValueSeparator + Value);
}

// Every line, the last one included, ends in CRLF, so [a, b] gives "a\r\nb\r\n" and an empty list
// gives "".
QString TStrings::Text() const
{
    QString result;
    for (int i = 0; i < Count(); ++i) {
        result += Get(i);
        result += QLatin1String("\r\n");
    }
    return result;
}

// A line ends at CR, at LF or at a CR-LF pair. "a\r\n\r\nb" gives [a, "", b], while LF-CR counts
// as two breaks. A break at the very end adds no empty item, so "a\n" gives [a].
void TStrings::SetText(const QString &Value)
{
    BeginUpdate();
    Clear();
    qsizetype start = 0;
    const qsizetype n = Value.size();
    while (start < n) {
        qsizetype p = start;
        while (p < n && Value.at(p) != QLatin1Char('\r') && Value.at(p) != QLatin1Char('\n'))
            ++p;
        Add(Value.mid(start, p - start));
        if (p < n && Value.at(p) == QLatin1Char('\r'))
            ++p;
        if (p < n && Value.at(p) == QLatin1Char('\n'))
            ++p;
        start = p;
    }
    EndUpdate();
}

// An item is quoted when it holds a character at or below space, the quote character or the
// delimiter; quotes inside it are doubled. A lone empty item is quoted as well, so it does not
// read back as no items. Other empty items stay bare: ["", x] gives ",x", which reads back the
// same.
QString TStrings::DelimitedText() const
{
    QStringList parts;
    for (int i = 0; i < Count(); ++i) {
        QString s = Get(i);
        bool quote = s.isEmpty() && Count() == 1;
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == QuoteChar || c == Delimiter)
                quote = true;
        if (quote) {
            s.replace(QuoteChar, QString(QuoteChar) + QuoteChar);
            s = QuoteChar + s + QuoteChar;
        }
        parts.append(s);
    }
    return parts.join(Delimiter);
}

// Blanks (characters at or below space) around items are dropped. A bare item ends at a blank or
// at the delimiter, so "a b" reads as two items. A quoted item ends at an undoubled quote, or at
// the end of the text if none comes.
void TStrings::SetDelimitedText(const QString &Value)
{
    BeginUpdate();
    Clear();
    qsizetype p = 0;
    // The text ends at a NUL character, as the framework's character loop does; a NUL inside
    // would otherwise be an empty item that never moves on.
    const qsizetype nul = Value.indexOf(QChar(0));
    const qsizetype n = nul < 0 ? Value.size() : nul;
    auto skipBlanks = [&] {
        while (p < n && Value.at(p).unicode() <= ' ')
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (Value.at(p) == QuoteChar) {
            ++p;
            while (p < n) {
                if (Value.at(p) == QuoteChar) {
                    if (p + 1 < n && Value.at(p + 1) == QuoteChar) {
                        item += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += Value.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && Value.at(p).unicode() > ' ' && Value.at(p) != Delimiter)
                ++p;
            item = Value.mid(start, p - start);
        }
        Add(item);
        skipBlanks();
        // A delimiter followed only by blanks to the end adds one last empty item, so "a," gives
        // [a, ""]. Otherwise the next pass reads the item after it.
        if (p < n && Value.at(p) == Delimiter) {
            ++p;
            skipBlanks();
            if (p >= n)
                Add(QString());
        }
    }
    EndUpdate();
}

// Uses whatever Delimiter and QuoteChar are currently set; no comma is forced.
QString TStrings::CommaText() const
{
    return DelimitedText();
}

void TStrings::SetCommaText(const QString &Value)
{
    SetDelimitedText(Value);
}

QStringList TStrings::ToStringList() const
{
    QStringList list;
    list.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        list.append(Get(i));
    return list;
}

void TStrings::SetStringList(const QStringList &Lines)
{
    BeginUpdate();
    Clear();
    for (const QString &s : Lines)
        Add(s);
    EndUpdate();
}

// Unlike IndexOf, this comparison is case-sensitive. Objects are not compared, and a null argument
// gives false.
bool TStrings::Equals(const TStrings *Strings) const
{
    if (!Strings || Strings->Count() != Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != Strings->Get(i))
            return false;
    return true;
}

// Calls nest. Only the outermost BeginUpdate, and the EndUpdate that brings the count back to
// zero, reach SetUpdateState; an EndUpdate at zero is ignored.
void TStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// Copies the strings, their objects and the name/value separator, but not Delimiter or QuoteChar.
// Sources that are not TStrings go to TPersistent::Assign.
void TStrings::Assign(TPersistent *Source)
{
    if (auto *source = qobject_cast<TStrings *>(Source)) {
        BeginUpdate();
        Clear();
        NameValueSeparator = source->NameValueSeparator;
        AddStrings(source);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::AssignTo(TPersistent *Dest)
{
    TPersistent::AssignTo(Dest);
}

// The lines are saved under "Strings" as a list. An empty list passes false as the last argument.
// Reading clears the list first, so loaded lines replace the current ones instead of being added
// to them.
void TStrings::DefineProperties(TFiler *Filer)
{
    Filer->DefineProperty(
        QStringLiteral("Strings"),
        [this](TReader *Reader) {
            Reader->ReadListBegin();
            BeginUpdate();
            Clear();
            while (!Reader->EndOfList())
                Add(Reader->ReadString());
            EndUpdate();
            Reader->ReadListEnd();
        },
        [this](TWriter *Writer) {
            Writer->WriteListBegin();
            for (int i = 0; i < Count(); ++i)
                Writer->WriteString(Get(i));
            Writer->WriteListEnd();
        },
        Count() > 0);
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::TStringList(QObject *parent) : TStrings(parent) {}

// With OwnsObjects set, each item's object is deleted along with the list.
TStringList::~TStringList()
{
    OnChange = nullptr;
    OnChanging = nullptr;
    if (OwnsObjects)
        for (const Item &item : std::as_const(FList))
            delete item.Object;
}

// Valid indexes run from 0 to Count()-1, and to Count() when allowEnd is set for insertion. With 3
// items, Insert(3) is allowed but Get(3) throws.
void TStringList::checkIndex(int Index, bool allowEnd) const
{
    if (Index < 0 || Index > Count() || (!allowEnd && Index == Count()))
        Error(SListIndexError(), Index);
}

// Each edit calls Changing before and Changed after. The events fire only while UpdateCount() is
// zero, so edits inside BeginUpdate/EndUpdate stay silent.
void TStringList::Changed()
{
    if (UpdateCount() == 0)
        OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0)
        OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating)
{
    if (Updating)
        Changing();
    else
        Changed();
}

// Find, Sort and IndexOf all compare through this, so CaseSensitive governs searching and order
// together.
int TStringList::CompareStrings(const QString &S1, const QString &S2) const
{
    return S1.compare(S2, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QString TStringList::Get(int Index) const
{
    checkIndex(Index);
    return FList.at(Index).S;
}

// On a sorted list, replacing a string could break the order, so Put throws there. That check
// comes before the index check, so a bad index on a sorted list reports the sorted-list error.
void TStringList::Put(int Index, const QString &S)
{
    if (FSorted)
        Error(SSortedListError(), 0);
    checkIndex(Index);
    Changing();
    FList[Index].S = S;
    Changed();
}

QObject *TStringList::GetObject(int Index) const
{
    checkIndex(Index);
    return FList.at(Index).Object;
}

// Allowed on sorted lists, because objects play no part in the order.
void TStringList::PutObject(int Index, QObject *AObject)
{
    checkIndex(Index);
    Changing();
    FList[Index].Object = AObject;
    Changed();
}

int TStringList::Add(const QString &S)
{
    return AddObject(S, nullptr);
}

// On a sorted list, Find supplies the insertion position. With dupIgnore an existing equal
// string's index is returned and nothing is added; dupError throws; dupAccept inserts beside the
// match. An unsorted list appends.
int TStringList::AddObject(const QString &S, QObject *AObject)
{
    int index = Count();
    if (FSorted) {
        if (Find(S, index)) {
            if (Duplicates == dupIgnore)
                return index;
            if (Duplicates == dupError)
                Error(SDuplicateString(), 0);
        }
    }
    insertItem(index, S, AObject);
    return index;
}

void TStringList::Insert(int Index, const QString &S)
{
    InsertObject(Index, S, nullptr);
}

// Explicit positions are refused on sorted lists. AddObject avoids this check by calling
// insertItem directly.
void TStringList::InsertObject(int Index, const QString &S, QObject *AObject)
{
    if (FSorted)
        Error(SSortedListError(), 0);
    checkIndex(Index, true);
    insertItem(Index, S, AObject);
}

void TStringList::insertItem(int Index, const QString &S, QObject *AObject)
{
    Changing();
    FList.insert(Index, Item{S, AObject});
    Changed();
}

// The item is taken out of the list before its object is deleted when OwnsObjects is set.
void TStringList::Delete(int Index)
{
    checkIndex(Index);
    Changing();
    QObject *obj = FList.at(Index).Object;
    FList.removeAt(Index);
    if (OwnsObjects)
        delete obj;
    Changed();
}

// An empty list returns at once and sends no notifications. The items are moved out first, so
// FList is already empty while owned objects are deleted.
void TStringList::Clear()
{
    if (FList.isEmpty())
        return;
    Changing();
    const QList<Item> old = std::move(FList);
    FList.clear();
    if (OwnsObjects)
        for (const Item &item : old)
            delete item.Object;
    Changed();
}

// Swaps the items directly, so unlike Put it is not refused on a sorted list.
void TStringList::Exchange(int Index1, int Index2)
{
    checkIndex(Index1);
    checkIndex(Index2);
    Changing();
    FList.swapItemsAt(Index1, Index2);
    Changed();
}

// Unlike the base IndexOf, this follows CaseSensitive. A sorted list uses the binary search in
// Find.
int TStringList::IndexOf(const QString &S) const
{
    if (!FSorted) {
        for (int i = 0; i < Count(); ++i)
            if (CompareStrings(FList.at(i).S, S) == 0)
                return i;
        return -1;
    }
    int index = 0;
    return Find(S, index) ? index : -1;
}

// When nothing matches, Index is the insertion point: searching b in [a, c] gives 1. Outside
// dupAccept, a match ends the loop with Index on that item; dupAccept keeps going left to the
// first of the equal run. So searching b in [b, b, b] gives 0 with dupAccept and 1 otherwise.
bool TStringList::Find(const QString &S, int &Index) const
{
    int lo = 0;
    int hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(FList.at(mid).S, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (Duplicates != dupAccept)
                    lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

// A stable sort, so strings that compare equal keep their order.
void TStringList::Sort()
{
    Changing();
    std::stable_sort(FList.begin(), FList.end(),
                     [this](const Item &a, const Item &b) { return CompareStrings(a.S, b.S) < 0; });
    Changed();
}

// Adjacent items are swapped only while Compare returns more than 0, so the sort is stable and
// takes O(n²) comparisons. It does not set Sorted.
void TStringList::CustomSort(const std::function<int(TStringList *, int, int)> &Compare)
{
    // Simple insertion sort through the index-based comparer, as the comparer sees the list.
    Changing();
    for (int i = 1; i < Count(); ++i)
        for (int j = i; j > 0 && Compare(this, j - 1, j) > 0; --j)
            FList.swapItemsAt(j - 1, j);
    Changed();
}

// Turning Sorted on sorts first and only then sets the flag. Turning it off keeps the current
// order.
void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    if (Value)
        Sort();
    FSorted = Value;
}

// The order depends on case handling, so a sorted list is sorted again.
void TStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    if (FSorted)
        Sort();
}
