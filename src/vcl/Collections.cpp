// TCollection and TCollectionItem.
#include "Classes.h"
#include "RTLConsts.h"
#include "TypInfo.h"

using namespace RTLConsts;

TCollectionItem::TCollectionItem(TCollection *Collection)
{
    // SetCollection goes through insertItem, which appends the item, gives it the next ID, parents
    // it to the collection and fires Changed.
    SetCollection(Collection);
}

TCollectionItem::~TCollectionItem()
{
    // Unlinking on destruction keeps FItems free of dangling pointers, and Delete and Clear rely
    // on it to shrink the list.
    if (FCollection)
        FCollection->removeItem(this);
}

void TCollectionItem::SetCollection(TCollection *Value)
{
    // Re-setting the same collection is a no-op, so the item keeps its ID and position instead of
    // being re-appended.
    if (FCollection == Value)
        return;
    if (FCollection)
        FCollection->removeItem(this);
    if (Value)
        Value->insertItem(this);
}

int TCollectionItem::Index() const
{
    return FCollection ? int(FCollection->FItems.indexOf(const_cast<TCollectionItem *>(this))) : -1;
}

void TCollectionItem::SetIndex(int Value)
{
    const int current = Index();
    // Bad targets are ignored rather than raising; with 3 items, SetIndex(3) or SetIndex(-1)
    // leaves the order unchanged.
    if (current < 0 || Value == current || Value < 0 || Value >= FCollection->Count())
        return;
    FCollection->FItems.move(current, Value);
    // Passing true reports the whole collection as changed, since a move shifts the indices of
    // every item between the two positions.
    Changed(true);
}

QString TCollectionItem::DisplayName() const
{
    return ClassName();
}

QString TCollectionItem::GetNamePath() const
{
    if (FCollection)
        return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
    return ClassName();
}

TPersistent *TCollectionItem::GetOwner() const
{
    return FCollection;
}

void TCollectionItem::Assign(TPersistent *Source)
{
    // Only an exact metaclass match is copied property by property; a subclass or base-class
    // source falls through to TPersistent::Assign.
    if (Source && Source->metaObject() == metaObject()) {
        for (const TPropInfo *info : GetPropList(metaObject())) {
            if (!info->Writable && info->Kind != tkClass)
                continue;
            // Owned object properties are deep-assigned even when read-only, but only if both
            // sides are TPersistent. Component references are treated as plain values and copied
            // only when writable.
            if (info->Kind == tkClass && !info->IsComponentRef()) {
                auto *mine = qobject_cast<TPersistent *>(GetObjectProp(this, info));
                auto *theirs = qobject_cast<TPersistent *>(GetObjectProp(Source, info));
                if (mine && theirs)
                    mine->Assign(theirs);
                continue;
            }
            if (info->Writable)
                info->Prop.write(this, info->Prop.read(Source));
        }
        return;
    }
    TPersistent::Assign(Source);
}

void TCollectionItem::Changed(bool AllItems)
{
    // While an update is pending this is suppressed, and the final EndUpdate sends a single
    // whole-collection notification instead.
    if (FCollection && FCollection->UpdateCount() == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------------------------

TCollection::TCollection(TPersistentClass ItemClass, TPersistent *Owner)
    : TPersistent(Owner), FItemClass(ItemClass), FOwner(Owner)
{
}

TCollection::~TCollection()
{
    // Holding the count above zero and dropping OnUpdate stops each item's removeItem from calling
    // a handler during teardown.
    FUpdateCount = 1; // no updates while items go
    OnUpdate = nullptr;
    Clear();
}

TCollectionItem *TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(SListIndexError().arg(Index));
    return FItems.at(Index);
}

TCollectionItem *TCollection::createItem()
{
    // An unregistered TCollectionItem class still gets a plain instance. Any other result that is
    // not a TCollectionItem is freed and reported as EClassNotFound.
    TPersistent *p = IsClassRegistered(FItemClass) ? CreateInstance(FItemClass) : nullptr;
    if (!p && FItemClass == &TCollectionItem::staticMetaObject)
        p = new TCollectionItem();
    auto *item = qobject_cast<TCollectionItem *>(p);
    if (!item) {
        delete p;
        throw EClassNotFound(SClassNotFound().arg(ClassNameOf(FItemClass)));
    }
    return item;
}

TCollectionItem *TCollection::Add()
{
    TCollectionItem *item = createItem();
    item->SetCollection(this);
    return item;
}

TCollectionItem *TCollection::Insert(int Index)
{
    // Insert appends and then moves, so an out-of-range Index leaves the new item last.
    TCollectionItem *item = Add();
    item->SetIndex(Index);
    return item;
}

void TCollection::Delete(int Index)
{
    delete Items(Index);
}

void TCollection::Clear()
{
    if (FItems.isEmpty())
        return;
    BeginUpdate();
    // Each delete removes the item from FItems through its destructor, which is what ends the
    // loop.
    while (!FItems.isEmpty())
        delete FItems.last();
    EndUpdate();
}

TCollectionItem *TCollection::FindItemID(int ID) const
{
    for (TCollectionItem *item : FItems)
        if (item->FID == ID)
            return item;
    return nullptr;
}

void TCollection::insertItem(TCollectionItem *Item)
{
    FItems.append(Item);
    Item->FCollection = this;
    // IDs only grow and are never reused, so FindItemID stays valid across reordering and
    // deletions.
    Item->FID = FNextID++;
    Item->setParent(this);
    Changed();
}

void TCollection::removeItem(TCollectionItem *Item)
{
    FItems.removeOne(Item);
    Item->FCollection = nullptr;
    Item->setParent(nullptr);
    Changed();
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // An unmatched EndUpdate at zero does nothing rather than going negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::Update(TCollectionItem *Item)
{
    if (OnUpdate)
        OnUpdate(Item);
}

void TCollection::Assign(TPersistent *Source)
{
    if (auto *source = qobject_cast<TCollection *>(Source)) {
        // This outer update swallows the notifications from Clear and from every Add, so EndUpdate
        // sends one.
        BeginUpdate();
        Clear();
        for (TCollectionItem *item : std::as_const(source->FItems))
            Add()->Assign(item);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

QString TCollection::PropName() const
{
    if (!FOwner)
        return QString();
    // Scans the owner's object properties for the one whose value is this collection.
    for (const TPropInfo *info : GetPropList(FOwner->metaObject()))
        if (info->Kind == tkClass && GetObjectProp(FOwner, info) == this)
            return info->Name;
    return QString();
}

QString TCollection::GetNamePath() const
{
    if (!FOwner)
        return ClassName();
    const QString ownerPath = FOwner->GetNamePath();
    const QString prop = PropName();
    // If either part is missing, it falls back to the bare class name rather than an "Owner." or
    // ".Prop" fragment.
    if (ownerPath.isEmpty() || prop.isEmpty())
        return ClassName();
    return ownerPath + QLatin1Char('.') + prop;
}
