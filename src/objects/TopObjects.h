#pragma once
// Persistent helpers: a rectangle that streams as four integers, a list of objects of mixed
// classes that streams as one binary property, program-wide free notification for objects that
// are no components, and the carrier component that streams a single object.
#include "vcl/Filer.h"

#include <QRect>

// ---------------------------------------------------------------------------------------------
class TPersistentRect : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
public:
    explicit TPersistentRect(QObject *parent = nullptr);
    // From a rectangle value given as its four edges.
    TPersistentRect(int Left, int Top, int Right, int Bottom, QObject *parent = nullptr);

    int Left() const { return FValues[0]; }
    int Top() const { return FValues[1]; }
    int Right() const { return FValues[2]; }
    int Bottom() const { return FValues[3]; }
    void SetLeft(int v) { SetValue(0, v); }
    void SetTop(int v) { SetValue(1, v); }
    void SetRight(int v) { SetValue(2, v); }
    void SetBottom(int v) { SetValue(3, v); }
    // The one setter of the four edges (index 0 Left, 1 Top, 2 Right, 3 Bottom); fires OnChange.
    void SetValue(int Index, int Value);
    int Value(int Index) const { return FValues[Index & 3]; }

    // Fired after an edge was set (sender, new value), and once after Assign (sender, Left).
    TEvent<TObject *, int> OnChange;

    // From another TPersistentRect: copies the four edges, then fires this rectangle's OnChange once.
    void Assign(TPersistent *Source) override;

private:
    int FValues[4] = {0, 0, 0, 0};
};

// ---------------------------------------------------------------------------------------------
// Carries one object through a component stream: the object's properties are written as
// sub-properties of Carried. Carried is a plain reference.
class TCarrier : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TPersistent *Carried READ Carried WRITE SetCarried)
public:
    using TComponent::TComponent;
    TPersistent *Carried() const { return FCarried; }
    void SetCarried(TPersistent *value) { FCarried = value; }

private:
    TPersistent *FCarried = nullptr;
};

// ---------------------------------------------------------------------------------------------
// An owned list of objects of mixed classes, streamed as the binary property "Data": for each
// item a 32-bit class-name length, the class name, and a component stream whose root is a
// TCarrier carrying the item. No count; the items run to the end of the data.
class TPersistentList : public TPersistent
{
    Q_OBJECT
public:
    explicit TPersistentList(QObject *parent = nullptr);
    explicit TPersistentList(TPersistentClass DefaultItemClass, QObject *parent = nullptr);
    ~TPersistentList() override;

    int Count() const { return int(FItems.size()); }
    TPersistent *Items(int Index) const;
    void Delete(int Index);
    void Replace(int Index, TPersistent *Item);
    void Clear();
    // Position of the item, -1 when it is not in the list.
    int IndexOf(const TPersistent *Item) const;
    // Moves the item at CurIndex to NewIndex (both must be valid).
    void Move(int CurIndex, int NewIndex);

    TPersistentClass DefaultItemClass() const { return FDefaultItemClass; }
    void SetDefaultItemClass(TPersistentClass value) { FDefaultItemClass = value; }

    // Shows a reading error in an error box and lets reading go on.
    virtual bool ReadError(TReader *Reader, const QString &Message);
    // A new item of the class (EClassNotFound when the class is not registered).
    virtual TPersistent *CreateItem(TPersistentClass ItemClass);
    // Appends the item; the list owns it from now on.
    virtual void AddItem(TPersistent *Item);

    // The "Data" bytes and reading them back (clears first).
    QByteArray SaveData() const;
    void LoadData(const QByteArray &Data);

    // From another TPersistentList: a deep copy through the stream form.
    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;

private:
    QList<TPersistent *> FItems;
    TPersistentClass FDefaultItemClass = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Free notification for objects that are no components (actions and the like). A callback is a
// plain function with its data object, so that the same pair can be found again to unwatch:
//   WatchComponent(target, &TMyAction::targetFreed, this)  with
//   static void targetFreed(void *self, TComponent *freed);
using TFreeNotifyProc = void (*)(void *Data, TComponent *Component);

class TFreeNotifyHolder : public TComponent
{
    Q_OBJECT
public:
    explicit TFreeNotifyHolder(TComponent *AOwner = nullptr);
    ~TFreeNotifyHolder() override;

    // Registers the callback for the component (nothing without component or callback).
    void WatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data);
    // Removes the first registration with the same component, callback and data.
    void UnwatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data);
    int WatchCount() const { return int(FItems.size()); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    struct TFreeNotifyItem
    {
        TComponent *Component;
        TFreeNotifyProc Callback;
        void *Data;
    };
    QList<TFreeNotifyItem> FItems;
};

// The program-wide holder.
TFreeNotifyHolder *FreeNotifyHolder();
void WatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data);
void UnwatchComponent(TComponent *Component, TFreeNotifyProc Callback, void *Data);
