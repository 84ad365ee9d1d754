/*
 * Implements the framework core declared in the header. Integer property types get numeric
 * converters and optional identifier maps in process-wide tables. TPersistent::Assign uses a
 * two-way dispatch that ends in EConvertError, and name paths are built by walking GetOwner.
 * Member events register their byte offset per meta-object, so FindEvent can reach an event from a
 * QObject pointer by name. TComponent keeps its owned list, QObject parent and mutual free
 * notifications in step, and ends with the class registry (exact and lower-case names mapped to
 * factories) and the global root list used to resolve references.
 */
#include "Classes.h"

#include "RTLConsts.h"

#include <QHash>
#include <QMutex>
#include <QVarLengthArray>
#include <QMetaProperty>
#include <algorithm>
#include <cmath>

using namespace RTLConsts;

// ---------------------------------------------------------------------------------------------
// Value types

Currency Currency::FromDouble(double v)
{
    Currency c;
    // std::llround rounds halves away from zero, so 1.23456 becomes 12345.6 scaled and is stored
    // as 12346, i.e. 1.2346.
    c.Scaled = qint64(std::llround(v * 10000.0));
    return c;
}

// ---------------------------------------------------------------------------------------------
// Integer identifiers

namespace {

struct IntegerConsts
{
    TIdentToInt identToInt;
    TIntToIdent intToIdent;
};

QHash<int, IntegerConsts> &integerConsts()
{
    // Function-local statics exist before first use, so registrations made by static initializers
    // in other translation units find the tables ready.
    static QHash<int, IntegerConsts> table;
    return table;
}

QHash<int, bool> &integerTypes()
{
    static QHash<int, bool> table;
    return table;
}

} // namespace

void RegisterIntegerType(QMetaType type)
{
    // A second registration of the same type only overwrites the true entry.
    integerTypes().insert(type.id(), true);
    // The type is a plain 32-bit integer underneath: it converts to and from numbers, so
    // scripts and variants can read and set such properties as the numbers they are.
    const auto fromInt = [](const void *from, void *to) {
        *static_cast<qint32 *>(to) = *static_cast<const int *>(from);
        return true;
    };
    const auto fromDouble = [](const void *from, void *to) {
        const double value = *static_cast<const double *>(from);
        *static_cast<qint32 *>(to) = value >= 0 ? qint32(quint32(qint64(value))) : qint32(qint64(value));
        return true;
    };
    const auto toInt = [](const void *from, void *to) {
        *static_cast<int *>(to) = *static_cast<const qint32 *>(from);
        return true;
    };
    const auto toDouble = [](const void *from, void *to) {
        *static_cast<double *>(to) = *static_cast<const qint32 *>(from);
        return true;
    };
    // The int-to-type converter stands for all four, so a type registered again (once per
    // including translation unit via the macro) installs its converters only once.
    if (!QMetaType::hasRegisteredConverterFunction(QMetaType::fromType<int>(), type)) {
        QMetaType::registerConverterFunction(fromInt, QMetaType::fromType<int>(), type);
        QMetaType::registerConverterFunction(fromDouble, QMetaType::fromType<double>(), type);
        QMetaType::registerConverterFunction(toInt, type, QMetaType::fromType<int>());
        QMetaType::registerConverterFunction(toDouble, type, QMetaType::fromType<double>());
    }
}

bool IsIntegerType(QMetaType type)
{
    return integerTypes().contains(type.id());
}

void RegisterIntegerConsts(QMetaType type, TIdentToInt identToInt, TIntToIdent intToIdent)
{
    RegisterIntegerType(type);
    // Registering again for the same type replaces both lookup functions.
    integerConsts().insert(type.id(), IntegerConsts{std::move(identToInt), std::move(intToIdent)});
}

const TIdentToInt *FindIdentToInt(QMetaType type)
{
    auto it = integerConsts().constFind(type.id());
    // The pointer refers into the table and is meant for immediate use; a later registration may
    // rehash it.
    return it == integerConsts().constEnd() ? nullptr : &it->identToInt;
}

const TIntToIdent *FindIntToIdent(QMetaType type)
{
    auto it = integerConsts().constFind(type.id());
    return it == integerConsts().constEnd() ? nullptr : &it->intToIdent;
}

bool IdentToInt(const QString &ident, qint32 &value, const TIdentMapEntry *map, int count)
{
    // Linear scan; the first matching name wins, compared without case against the Latin-1 table
    // text.
    for (int i = 0; i < count; ++i) {
        if (ident.compare(QLatin1String(map[i].Name), Qt::CaseInsensitive) == 0) {
            value = map[i].Value;
            return true;
        }
    }
    return false;
}

bool IntToIdent(qint32 value, QString &ident, const TIdentMapEntry *map, int count)
{
    // When several names share one value, the first entry in the table gives the identifier.
    for (int i = 0; i < count; ++i) {
        if (map[i].Value == value) {
            ident = QLatin1String(map[i].Name);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TPersistent

TPersistent::TPersistent(QObject *parent) : QObject(parent) {}

TPersistent::~TPersistent() = default;

void TPersistent::Assign(TPersistent *Source)
{
    // Two-way dispatch: the destination is tried first via an override; the base then asks Source
    // to push itself in, and a null Source reports "nil" as its class.
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent *Dest)
{
    // Reached only when neither side handled the copy; the error names this object as source and
    // Dest's class as target.
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent *Source)
{
    const QString sourceName = Source ? Source->ClassName() : QStringLiteral("nil");
    // Both the source class (or "nil") and the destination class go into the message, in that
    // order.
    throw EConvertError(SAssignError().arg(sourceName, ClassName()));
}

TPersistent *TPersistent::GetOwner() const
{
    return nullptr;
}

QString TPersistent::GetNamePath() const
{
    // For example, with an owner whose path is "Button1" and class TFoo the result is
    // "Button1.TFoo"; an empty owner path leaves just "TFoo".
    QString result = ClassName();
    if (TPersistent *owner = GetOwner()) {
        const QString s = owner->GetNamePath();
        if (!s.isEmpty())
            result = s + QLatin1Char('.') + result;
    }
    return result;
}

bool TPersistent::InheritsFrom(TPersistentClass cls) const
{
    // A null class never matches.
    return cls && metaObject()->inherits(cls);
}

void TPersistent::DefineProperties(TFiler *) {}

bool TPersistent::ReadUnknownProperty(TReader *, const QString &)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Events and their links

namespace {

struct TMemberEvent
{
    // Kept as given, so it must point at text that lives as long as the program, such as the
    // macro's string literal.
    const char *Name;
    // Bytes from the holder's QObject base to the TEventBase subobject, measured when the first
    // instance was built.
    std::ptrdiff_t Offset;
};

// The member events of each class that declares some, in declaration order. Never freed:
// objects with events may outlive any static at the end of the program.
struct TMemberEventRegistry
{
    QMutex Lock;
    QHash<const QMetaObject *, QList<TMemberEvent>> Classes;
};

TMemberEventRegistry &memberEvents()
{
    static auto *registry = new TMemberEventRegistry;
    return *registry;
}

} // namespace

TEventBase::~TEventBase() = default;

void TEventBase::RegisterMemberEvent(const QMetaObject *Class, const char *Name, std::ptrdiff_t Offset)
{
    TMemberEventRegistry &registry = memberEvents();
    QMutexLocker locker(&registry.Lock);
    // operator[] creates the class's empty list on first registration.
    QList<TMemberEvent> &events = registry.Classes[Class];
    // The same member may register twice when its class is compiled into several binaries.
    for (const TMemberEvent &e : events)
        if (e.Offset == Offset)
            return;
    events.append(TMemberEvent{Name, Offset});
}

TEventBase::TState &TEventBase::State()
{
    // State is created lazily, so an event that was never touched costs one null pointer.
    if (!FState)
        FState = std::make_unique<TState>();
    return *FState;
}

void TEventBase::DropEmptyState()
{
    // The state goes only when all three parts are empty; a handler or link alone keeps it alive.
    if (FState && FState->Name.isEmpty() && FState->Links.isEmpty() && !FState->Handler)
        FState.reset();
}

void TEventBase::SetName(const QString &Value)
{
    // An empty name never creates state; it only clears an existing one and may free it.
    if (!Value.isEmpty())
        State().Name = Value;
    else if (FState) {
        FState->Name.clear();
        DropEmptyState();
    }
}

void TEventBase::AddLink(const void *Linker, const QString &Method, TLinkCall Call)
{
    // Appends without checking for duplicates; callers use HasLink to avoid linking the same
    // method twice.
    State().Links.append(TLink{Linker, Method, std::move(Call)});
}

void TEventBase::RemoveLinks(const void *Linker)
{
    if (!FState)
        return;
    FState->Links.removeIf([Linker](const TLink &l) { return l.Linker == Linker; });
    DropEmptyState();
}

bool TEventBase::HasLink(const void *Linker, const QString &Method) const
{
    if (!FState)
        return false;
    return std::any_of(FState->Links.begin(), FState->Links.end(), [&](const TLink &l) {
        // Linkers match by pointer identity, methods by name without case.
        return l.Linker == Linker && l.Method.compare(Method, Qt::CaseInsensitive) == 0;
    });
}

void TEventBase::CallLinks(const QVariantList &Args) const
{
    if (!FState)
        return;
    // A linked call may free the event's holder or change the links: work on a copy.
    const QList<TLink> links = FState->Links;
    for (const TLink &link : links)
        link.Call(Args);
}

TEventBase *FindEvent(const QObject *Object, const QString &Name)
{
    if (!Object)
        return nullptr;
    // Base classes first, as their members come first.
    QVarLengthArray<const QMetaObject *, 16> chain;
    for (const QMetaObject *meta = Object->metaObject(); meta; meta = meta->superClass())
        chain.append(meta);
    TMemberEventRegistry &registry = memberEvents();
    QMutexLocker locker(&registry.Lock);
    // Iterating the chain backwards visits the root class first, so a base event shadows a derived
    // one with the same name.
    for (auto meta = chain.rbegin(); meta != chain.rend(); ++meta) {
        const auto it = registry.Classes.constFind(*meta);
        if (it == registry.Classes.constEnd())
            continue;
        for (const TMemberEvent &e : *it)
            if (Name.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0) {
                auto *holder = reinterpret_cast<char *>(const_cast<QObject *>(Object));
                // The offset was taken relative to the QObject base, so adding it to the QObject
                // address lands on the same subobject.
                return reinterpret_cast<TEventBase *>(holder + e.Offset);
            }
    }
    return nullptr;
}

QStringList EventNames(const QObject *Object)
{
    QStringList names;
    if (!Object)
        return names;
    const QMetaObject *meta = Object->metaObject();
    // propertyCount includes inherited properties, so names come out base first; only TMethod
    // properties that also have a registered member event are listed.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty prop = meta->property(i);
        if (prop.metaType() == QMetaType::fromType<TMethod>() && FindEvent(Object, QString::fromLatin1(prop.name())))
            names.append(QString::fromLatin1(prop.name()));
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent *AOwner)
{
    // The owner is joined while only the TComponent part exists, so the owner's opInsert sees an
    // incompletely built object.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Marking the whole owned subtree first lets every component being freed test csDestroying
    // before any of them is deleted.
    Destroying();
    removeFreeNotifications();
    // Owned components go before leaving the own owner, so the owner's final opRemove comes after
    // the subtree is gone.
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Destroying()
{
    // The flag stops repeated walks when Destroying runs first from a descendant destructor and
    // again from this one.
    if (FComponentState.testFlag(csDestroying))
        return;
    FComponentState |= csDestroying;
    for (TComponent *c : std::as_const(FComponents))
        c->Destroying();
}

void TComponent::DestroyComponents()
{
    while (!FComponents.isEmpty()) {
        TComponent *instance = FComponents.last();
        // Detaching first clears the child's FOwner, so its destructor skips RemoveComponent and
        // this owner gets no opRemove for it.
        removeOwned(instance);
        delete instance;
    }
}

void TComponent::removeFreeNotifications()
{
    while (!FFreeNotifies.isEmpty()) {
        // Unlinking on the other side before notifying means its RemoveFreeNotification(this)
        // finds nothing and does not call back.
        TComponent *other = FFreeNotifies.takeLast();
        other->FFreeNotifies.removeAll(this);
        other->Notification(this, opRemove);
    }
}

void TComponent::FreeNotification(TComponent *AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    if (!FFreeNotifies.contains(AComponent)) {
        FFreeNotifies.append(AComponent);
        // The mutual call ends because the second round finds the link present: A links B, B links
        // A, then A's repeated call sees B and stops.
        AComponent->FreeNotification(this);
    }
    FComponentState |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent *AComponent)
{
    if (!AComponent)
        return;
    // The recursion stops once removeAll finds nothing on the other side.
    if (FFreeNotifies.removeAll(AComponent) > 0)
        AComponent->RemoveFreeNotification(this);
}

void TComponent::Notification(TComponent *AComponent, TOperation Operation)
{
    // A component being removed drops its free-notification link both ways before the owned
    // components hear about it.
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Owned components hear about insertions into and removals from their owner. The list may
    // change while they react, so walk it by index from the end and re-check the bounds.
    for (qsizetype i = FComponents.size() - 1; i >= 0; --i) {
        // A reacting component may have deleted several siblings, leaving i past the end.
        if (i >= FComponents.size())
            continue;
        FComponents.at(i)->Notification(AComponent, Operation);
    }
}

void NotifyComponent(TComponent *Target, TComponent *AComponent, TOperation Operation)
{
    if (Target)
        Target->Notification(AComponent, Operation);
}

void TComponent::ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName)
{
    // Case-only renames skip the check so a component never clashes with itself; an unowned
    // component is never checked, and an empty name finds nothing, so it never clashes.
    if (AComponent && CurName.compare(NewName, Qt::CaseInsensitive) != 0 && AComponent->FOwner == this
        && FindComponent(NewName))
        throw EComponentError(SDuplicateName().arg(NewName));
}

void TComponent::ValidateInsert(TComponent *) {}

void TComponent::ValidateContainer(TComponent *AComponent)
{
    // The container decides whether it accepts this component; the default ValidateInsert accepts
    // any.
    AComponent->ValidateInsert(this);
}

void TComponent::SetName(const QString &NewName)
{
    // Exact comparison, so a change of case alone still goes through validation and is stored.
    if (FName == NewName)
        return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(SInvalidName().arg(NewName));
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    // Not mirrored in the object name: that would give every named component Qt's extra
    // object data, and nothing looks components up by it.
    FName = NewName;
}

TComponent *TComponent::FindComponent(const QString &AName) const
{
    // Unnamed components can never be found, so any number of them may share an owner.
    if (AName.isEmpty())
        return nullptr;
    for (TComponent *c : FComponents)
        if (c->FName.compare(AName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent *AComponent)
{
    if (!AComponent || AComponent->FOwner == this)
        return;
    // On a throw here or at the duplicate check, the component stays with its old owner unchanged.
    AComponent->ValidateContainer(this);
    // Names stay unique among an owner's components, also for a component moving in.
    if (FindComponent(AComponent->FName))
        throw EComponentError(SDuplicateName().arg(AComponent->FName));
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    insertOwned(AComponent);
    if (FComponentState.testFlag(csDesigning))
        AComponent->SetDesigning(true);
    // The new component is already in the list, so it also receives its own opInsert.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent)
{
    if (!AComponent || AComponent->FOwner != this)
        return;
    // Notifying before removal lets AComponent itself, still in the list, hear its own opRemove.
    Notification(AComponent, opRemove);
    removeOwned(AComponent);
}

void TComponent::insertOwned(TComponent *AComponent)
{
    FComponents.append(AComponent);
    AComponent->FOwner = this;
    // The QObject parent mirrors the owner, so Qt frees any component still owned when the owner's
    // QObject part is destroyed.
    AComponent->setParent(this);
}

void TComponent::removeOwned(TComponent *AComponent)
{
    FComponents.removeOne(AComponent);
    AComponent->FOwner = nullptr;
    AComponent->setParent(nullptr);
}

int TComponent::ComponentIndex() const
{
    return FOwner ? int(FOwner->FComponents.indexOf(const_cast<TComponent *>(this))) : -1;
}

void TComponent::SetComponentIndex(int value)
{
    if (!FOwner)
        return;
    QList<TComponent *> &list = FOwner->FComponents;
    const qsizetype current = list.indexOf(this);
    if (current < 0)
        return;
    // The index is clamped: in a list of 3, 7 moves the component to index 2 and -1 to index 0.
    qsizetype target = value < 0 ? 0 : value;
    if (target >= list.size())
        target = list.size() - 1;
    if (target != current)
        list.move(current, target);
}

void TComponent::SetSubComponent(bool value)
{
    if (value)
        FComponentStyle |= csSubComponent;
    else
        FComponentStyle &= ~TComponentStyle(csSubComponent);
}

void TComponent::SetDesigning(bool value, bool SetChildren)
{
    SetComponentStateFlag(csDesigning, value);
    // Recurses through the whole owned subtree unless SetChildren is false.
    if (SetChildren)
        for (TComponent *c : std::as_const(FComponents))
            c->SetDesigning(value, true);
}

void TComponent::SetInline(bool value)
{
    SetComponentStateFlag(csInline, value);
}

void TComponent::SetComponentStateFlag(TComponentStateItem flag, bool on)
{
    if (on)
        FComponentState |= flag;
    else
        FComponentState &= ~TComponentState(flag);
}

QString TComponent::GetNamePath() const
{
    return FName;
}

TPersistent *TComponent::GetOwner() const
{
    return FOwner;
}

bool TComponent::HasParent() const
{
    return false;
}

TComponent *TComponent::GetParentComponent() const
{
    return nullptr;
}

void TComponent::SetParentComponent(TComponent *) {}

void TComponent::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // A root writes the components it owns that are not written by a parent component (the
    // behaviour of data modules and forms); sub-components travel as properties instead.
    if (Root != this)
        return;
    // A copy, because Proc may add or remove owned components while the loop runs.
    const QList<TComponent *> owned = FComponents;
    for (TComponent *c : owned)
        if (!c->HasParent() && !c->ComponentStyle().testFlag(csSubComponent))
            Proc(c);
}

TComponent *TComponent::GetChildOwner()
{
    return nullptr;
}

TComponent *TComponent::GetChildParent()
{
    return this;
}

void TComponent::SetChildOrder(TComponent *, int) {}

void TComponent::Loaded()
{
    // Only csLoading is cleared; other flags the reader set are left as they are.
    SetComponentStateFlag(csLoading, false);
}

void TComponent::Updating()
{
    FComponentState |= csUpdating;
}

void TComponent::Updated()
{
    FComponentState &= ~TComponentState(csUpdating);
}

// ---------------------------------------------------------------------------------------------
// Class registry

namespace {

struct ClassRegistry
{
    QHash<QString, TPersistentClass> byName;
    // Keys are lower-cased names for the case-insensitive fallback; when two names differ only in
    // case, the later registration holds the key.
    QHash<QString, TPersistentClass> byLowerName;
    QHash<TPersistentClass, TClassFactory> factories;
};

ClassRegistry &registry()
{
    static ClassRegistry r;
    return r;
}

void addName(TPersistentClass cls, const QString &name)
{
    // A later class with the same name replaces the earlier mapping.
    registry().byName.insert(name, cls);
    registry().byLowerName.insert(name.toLower(), cls);
}

} // namespace

void RegisterClassFactory(TPersistentClass cls, TClassFactory factory)
{
    if (!cls)
        return;
    registry().factories.insert(cls, std::move(factory));
    // The class is reachable under its C++ class name; aliases add further names.
    addName(cls, ClassNameOf(cls));
}

void RegisterClassAlias(TPersistentClass cls, const QString &Alias)
{
    if (cls && !Alias.isEmpty())
        addName(cls, Alias);
}

void UnRegisterClass(TPersistentClass cls)
{
    ClassRegistry &r = registry();
    r.factories.remove(cls);
    // Every name pointing at cls goes, aliases included.
    for (auto it = r.byName.begin(); it != r.byName.end();)
        it = it.value() == cls ? r.byName.erase(it) : std::next(it);
    for (auto it = r.byLowerName.begin(); it != r.byLowerName.end();)
        it = it.value() == cls ? r.byLowerName.erase(it) : std::next(it);
}

QList<std::pair<QString, TPersistentClass>> RegisteredClasses()
{
    QList<std::pair<QString, TPersistentClass>> classes;
    for (auto it = registry().byName.cbegin(); it != registry().byName.cend(); ++it)
        classes.append({it.key(), it.value()});
    // QString's operator< compares UTF-16 code units, so this order is case-sensitive.
    std::sort(classes.begin(), classes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return classes;
}

TPersistentClass GetClass(const QString &Name)
{
    const ClassRegistry &r = registry();
    // The exact name wins; for example "tbutton" misses here and is then looked up as lower case.
    if (TPersistentClass cls = r.byName.value(Name))
        return cls;
    return r.byLowerName.value(Name.toLower());
}

TPersistentClass FindClass(const QString &Name)
{
    TPersistentClass cls = GetClass(Name);
    if (!cls)
        throw EClassNotFound(SClassNotFound().arg(Name));
    return cls;
}

bool IsClassRegistered(TPersistentClass cls)
{
    return registry().factories.contains(cls);
}

TPersistent *CreateInstance(TPersistentClass cls, TComponent *Owner)
{
    auto it = registry().factories.constFind(cls);
    // A null class also fails this lookup and is reported as "nil".
    if (!cls || it == registry().factories.constEnd())
        throw EClassNotFound(SClassNotFound().arg(cls ? ClassNameOf(cls) : QStringLiteral("nil")));
    return (*it)(Owner);
}

TComponent *CreateComponent(TComponentClass cls, TComponent *Owner)
{
    // The inheritance check runs first, so a registered non-component class is rejected before any
    // factory runs.
    if (!ClassInheritsFrom(cls, &TComponent::staticMetaObject))
        throw EClassNotFound(SClassNotFound().arg(cls ? ClassNameOf(cls) : QStringLiteral("nil")));
    return static_cast<TComponent *>(CreateInstance(cls, Owner));
}

bool ClassInheritsFrom(TPersistentClass cls, TPersistentClass base)
{
    return cls && base && cls->inherits(base);
}

QString ClassNameOf(TPersistentClass cls)
{
    return cls ? QString::fromLatin1(cls->className()) : QString();
}

// ---------------------------------------------------------------------------------------------
// Global roots

namespace {

QList<QPointer<TComponent>> &globalRoots()
{
    // QPointer entries turn null when a root is deleted without calling RemoveGlobalRoot.
    static QList<QPointer<TComponent>> roots;
    return roots;
}

} // namespace

void AddGlobalRoot(TComponent *Root)
{
    if (Root && !globalRoots().contains(Root))
        globalRoots().append(Root);
}

void RemoveGlobalRoot(TComponent *Root)
{
    globalRoots().removeAll(Root);
}

TComponent *FindGlobalComponent(const QString &Name)
{
    auto &roots = globalRoots();
    // Dead roots are pruned before the search, so every remaining entry can be dereferenced.
    roots.removeAll(nullptr);
    for (const QPointer<TComponent> &root : std::as_const(roots))
        if (root->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return root;
    return nullptr;
}

TComponent *FindNestedComponent(TComponent *Root, const QString &NamePath)
{
    TComponent *current = Root;
    // An empty path yields one empty part, which finds nothing, so the result is null.
    const QStringList parts = NamePath.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        if (!current)
            return nullptr;
        // "Owner" names the component the path is looked up in (how a root refers to itself).
        TComponent *next = current->FindComponent(part);
        // The fallback applies only when no owned component is itself named "Owner";
        // "Owner.Button1" then resolves Button1 under Root.
        if (!next && part.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0)
            next = current;
        current = next;
    }
    return current;
}
