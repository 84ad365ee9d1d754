/*
 * Holds small persistent helpers: a four-value rectangle, a list of owned persistent items that
 * streams itself as one binary property, and a registry that calls back when watched components
 * are freed. TPersistentList writes each item as its class name followed by the stream of a
 * TCarrier that carries it. It reads items back by creating that class and reading the carrier.
 * TFreeNotifyHolder asks a component for free notification once, however many callbacks wait on
 * it, and withdraws the request when the last is unwatched; the free functions route through one
 * shared holder.
 */
#include "TopObjects.h"

#include "vcl/AnsiText.h"
#include "vcl/Dialogs.h"
#include "vcl/RTLConsts.h"

#include <memory>

KIV_REGISTER_CLASSES(TPersistentRect, TPersistentList, TCarrier)

// ---------------------------------------------------------------------------------------------
// TPersistentRect

TPersistentRect::TPersistentRect(QObject *parent) : TPersistent(parent) {}

TPersistentRect::TPersistentRect(int Left, int Top, int Right, int Bottom, QObject *parent) : TPersistent(parent)
{
    FValues[0] = Left;
    FValues[1] = Top;
    FValues[2] = Right;
    FValues[3] = Bottom;
}

void TPersistentRect::SetValue(int Index, int Value)
{
    // Masking keeps any index within the four slots: index 5 writes slot 1 (Top).
    FValues[Index & 3] = Value;
    OnChange(this, Value);
}

void TPersistentRect::Assign(TPersistent *Source)
{
    if (auto *source = qobject_cast<TPersistentRect *>(Source)) {
        for (int i = 0; i < 4; ++i)
            FValues[i] = source->FValues[i];
        // A whole copy reports one change, passing Left.
        OnChange(this, FValues[0]);
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TPersistentList

TPersistentList::TPersistentList(QObject *parent) : TPersistent(parent) {}

TPersistentList::TPersistentList(TPersistentClass DefaultItemClass, QObject *parent)
    : TPersistent(parent), FDefaultItemClass(DefaultItemClass)
{
}

TPersistentList::~TPersistentList()
{
    // The list owns its items, so destroying it frees each one.
    Clear();
}

TPersistent *TPersistentList::Items(int Index) const
{
    // Delete, Replace and Move rely on this check to raise EListError before touching the list.
    if (Index < 0 || Index >= Count())
        throw EListError(RTLConsts::SListIndexError().arg(Index));
    return FItems.at(Index);
}

void TPersistentList::Delete(int Index)
{
    delete Items(Index);
    FItems.removeAt(Index);
}

void TPersistentList::Replace(int Index, TPersistent *Item)
{
    TPersistent *old = Items(Index);
    FItems[Index] = Item;
    // Replacing an item with itself keeps it alive.
    if (old != Item)
        delete old;
}

void TPersistentList::Clear()
{
    // The list is empty before any item is freed, so an item's destructor never sees its own stale
    // entry.
    const QList<TPersistent *> items = std::move(FItems);
    FItems.clear();
    qDeleteAll(items);
}

int TPersistentList::IndexOf(const TPersistent *Item) const
{
    // Answers -1 when the item is not in the list.
    return int(FItems.indexOf(const_cast<TPersistent *>(Item)));
}

void TPersistentList::Move(int CurIndex, int NewIndex)
{
    // Both indices are checked first, so a bad one raises before anything moves.
    Items(CurIndex);
    Items(NewIndex);
    FItems.move(CurIndex, NewIndex);
}

bool TPersistentList::ReadError(TReader *, const QString &Message)
{
    // Each read error is shown to the user, and the answer to the reader is always true.
    MessageDlg(Message, mtError, mbOK);
    return true;
}

TPersistent *TPersistentList::CreateItem(TPersistentClass ItemClass)
{
    return CreateInstance(ItemClass);
}

void TPersistentList::AddItem(TPersistent *Item)
{
    if (Item)
        FItems.append(Item);
}

QByteArray TPersistentList::SaveData() const
{
    // Per item: a 32-bit name length, the Latin-1 class name and the carrier's stream; an item of
    // class "TFoo" starts with length 4 and the four bytes of TFoo.
    QByteArray data;
    // One carrier is reused, pointed at each item in turn.
    TCarrier carrier;
    for (TPersistent *item : FItems) {
        const QByteArray className = item->ClassName().toLatin1();
        ByteOutput::Int32(data, qint32(className.size()));
        data.append(className);
        carrier.SetCarried(item);
        TWriter writer;
        writer.WriteDescendent(&carrier);
        data.append(writer.Data());
    }
    return data;
}

void TPersistentList::LoadData(const QByteArray &Data)
{
    // Loading replaces the content; if reading raises, the list keeps the items read so far.
    Clear();
    TByteInput in(Data);
    while (!in.AtEnd()) {
        TCarrier carrier;
        const qint32 length = in.ReadInt32();
        in.NeedCount(length, 1);
        const QString className = AnsiToString(in.ReadBytes(length), length);
        TPersistent *item = nullptr;
        // A name matching the default class skips FindClass.
        if (FDefaultItemClass && className == ClassNameOf(FDefaultItemClass))
            item = CreateItem(FDefaultItemClass);
        else
            item = CreateItem(FindClass(className));
        // Frees the item if reading raises before it is added.
        std::unique_ptr<TPersistent> guard(item);
        carrier.SetCarried(item);
        // The stream ends where its root ends; the next item follows right after it.
        TReader reader(Data.mid(in.Position()));
        reader.OnError = [this](TReader *r, const QString &message) { return ReadError(r, message); };
        reader.ReadRootComponent(&carrier);
        // Advances past exactly the bytes the reader consumed.
        in.Skip(reader.Position());
        AddItem(guard.release());
    }
}

void TPersistentList::Assign(TPersistent *Source)
{
    if (auto *source = qobject_cast<TPersistentList *>(Source)) {
        // Assigning a list to itself does nothing; otherwise the items are rebuilt as copies
        // through a save and load round trip.
        if (source != this)
            LoadData(source->SaveData());
        return;
    }
    TPersistent::Assign(Source);
}

void TPersistentList::DefineProperties(TFiler *Filer)
{
    TPersistent::DefineProperties(Filer);
    // Data is stored only while the list holds items.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray &data) { LoadData(data); }, [this] { return SaveData(); },
        Count() > 0);
}

// ---------------------------------------------------------------------------------------------
// TFreeNotifyHolder

TFreeNotifyHolder::TFreeNotifyHolder(TComponent *AOwner) : TComponent(AOwner) {}

TFreeNotifyHolder::~TFreeNotifyHolder()
{
    // A component watched through several entries has its notification withdrawn once for each
    // entry.
    for (const TFreeNotifyItem &item : std::as_const(FItems))
        item.Component->RemoveFreeNotification(this);
    FItems.clear();
}

void TFreeNotifyHolder::WatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data)
{
    if (!Component || !Callback)
        return;
    bool watched = false;
    // Notification is requested only for a component's first entry; repeated identical entries are
    // kept and each one is called.
    for (const TFreeNotifyItem &item : std::as_const(FItems))
        watched = watched || item.Component == Component;
    if (!watched)
        Component->FreeNotification(this);
    FItems.append(TFreeNotifyItem{Component, Callback, Data});
}

void TFreeNotifyHolder::UnwatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data)
{
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        const TFreeNotifyItem &item = FItems.at(i);
        // Only the first matching entry is removed, and notification is withdrawn only when no
        // other entry for that component remains.
        if (item.Component == Component && item.Callback == Callback && item.Data == Data) {
            FItems.removeAt(i);
            for (const TFreeNotifyItem &other : std::as_const(FItems))
                if (other.Component == Component)
                    return;
            Component->RemoveFreeNotification(this);
            return;
        }
    }
}

void TFreeNotifyHolder::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Last registered first; a callback may watch or unwatch, so re-check the bounds each time.
    for (qsizetype i = FItems.size() - 1; i >= 0; --i) {
        if (i >= FItems.size() || FItems.at(i).Component != AComponent)
            continue;
        // The entry is taken out before its call, so a callback that unwatches cannot remove it
        // again and it fires once.
        const TFreeNotifyItem item = FItems.takeAt(i);
        item.Callback(item.Data, AComponent);
    }
}

TFreeNotifyHolder *FreeNotifyHolder()
{
    // Made on first use and shared by WatchComponent and UnwatchComponent; the unique_ptr frees it
    // when the program ends.
    static std::unique_ptr<TFreeNotifyHolder> holder(new TFreeNotifyHolder);
    return holder.get();
}

void WatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data)
{
    FreeNotifyHolder()->WatchComponent(Component, Callback, Data);
}

void UnwatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data)
{
    FreeNotifyHolder()->UnwatchComponent(Component, Callback, Data);
}

#include "moc_TopObjects.cpp"
