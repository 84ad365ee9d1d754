#pragma once
// Core of the component framework: persistent objects, components with ownership, names and
// free notification, the class registry, events, string lists and collections.
//
// NOTE FOR EVERY CLASS BUILT ON THIS CORE (controls, forms, tutorial objects)
// ---------------------------------------------------------------------------
// Everything below "THE PUBLISHED-PROPERTY CONVENTION" is what the stream reader and writer,
// the property helpers in TypInfo.h and the text form rely on. Stick to it and a class streams
// without any further code. The APIs in this header are stable: later changes only add.
// Quick checklist for a new streamed class TFoo:
//   - derive from TPersistent / TComponent (or below), put Q_OBJECT in it;
//   - components: constructor `explicit TFoo(TComponent *AOwner = nullptr)`;
//     other persistents: a default-constructible constructor (`TFoo(QObject *parent = nullptr)`);
//     collection items: `explicit TFooItem(TCollection *Collection = nullptr)`;
//   - register it once by name: `KIV_REGISTER_CLASSES(TFoo)` in its .cpp. The programs link every
//     layer whole (kiv_link_all_layers), so such registrations always run there; a test calls
//     RegisterClasses<TFoo>() itself;
//   - published properties as Q_PROPERTY in stream order, defaults/stored as described below.
// Streaming itself: Filer.h (TReader/TWriter, ComponentToBytes/BytesToComponent), the text form
// in ObjectText.h; the program's blocks, TKivReader and CloneComponent in projectfiles/KivStream.h.
// Exceptions are in SysUtils.h (Exception and the E... family, German messages in RTLConsts.h);
// every user-visible box goes through Dialogs.h (MessageDlg / DialogService(); tests install a
// TDialogRecorder). Properties by name and dotted path, and their text form: TypInfo.h.
//
// THE PUBLISHED-PROPERTY CONVENTION
// ---------------------------------
// * Published properties are the Q_PROPERTYs of TPersistent and its descendants (QObject's own
//   "objectName" is not one). Stream order = declaration order, base class first. A class that
//   redeclares a base property (to publish it or give it another default) keeps the base position.
//   Property names are matched without regard to case, as in files.
// * Property kinds follow from the C++ type of the Q_PROPERTY:
//     int, short, qint8 ...                integer      (written as the smallest integer value)
//     an integer type made with KIV_INTEGER_TYPE (TColor, TCursor ...)
//                                          integer, written as identifier when RegisterIntegerConsts
//                                          gives it a name (clBtnFace), else as number
//     char / QChar                          char
//     bool                                  boolean      (false/true value types)
//     a Q_ENUM                              enumeration  (identifier = enumerator name, e.g. tpmNormal;
//                                                         enumerator values are the ordinals 0, 1, 2 ...;
//                                                         an enum shared by several classes lives in a
//                                                         Q_NAMESPACE with Q_ENUM_NS, and the Q_PROPERTY
//                                                         names it fully qualified)
//     a Q_FLAG (QFlags of a Q_ENUM)         set          (element names; element value = 1 << ordinal)
//     double                                extended float;  float: single;  TDateTime: date;
//     Currency                              currency
//     QString                               string
//     qint64                                int64
//     QVariant                              variant
//     TMethod                               event (the handler's method name)
//     TFoo* where TFoo derives TComponent   component reference (written by name, resolved after
//                                           the whole root is read; "Root.Name" for other roots)
//     TFoo* where TFoo derives TPersistent  sub-object, written as dotted sub-properties
//                                           (Font.Style); its setter COPIES (Assign), never takes
//                                           ownership; TStrings write "Lines.Strings = (...)",
//                                           TCollection writes a collection value < item ... end >
// * Defaults. Ordinal kinds (integer, char, boolean, enumeration, set) have NO default unless one is
//   declared, i.e. they are always written (the original framework's "nodefault"). Declare one with
//       Q_CLASSINFO("default:Color", "clBtnFace")   // value in text form: 0, True, taLeftJustify, [fsBold]
//   A descendant may redeclare it (the most derived declaration wins); "nodefault" removes it.
//   Strings, floats, int64, variants, events, references and sub-objects have the implicit default
//   empty / 0 / unassigned / nil and are written only when they differ from it.
// * Stored-predicates. `STORED false` in the Q_PROPERTY means never written. Qt 6 does not accept a
//   function there, so a predicate is named by class info and is a Q_INVOKABLE bool method:
//       Q_CLASSINFO("stored:Color", "IsColorStored")   Q_INVOKABLE bool IsColorStored() const;
// * Events. An event is a TEvent<Args...> member (name as stored + C++ handler) published as a
//   TMethod property, for example
//       Q_PROPERTY(TMethod OnClick READ GetOnClick WRITE SetOnClick)
//       KIV_EVENT(TNotifyEvent, OnClick)   // member FOnClick, OnClick(), GetOnClick(), SetOnClick()
//   C++ code binds a handler with `button->OnClick() = [](TObject *Sender) { ... };` and fires it
//   with `FOnClick(this)`; the stored method name stays in FOnClick.Name() for the script host.
// * Anything a class streams beyond its published properties (binary data, lists) goes through
//   DefineProperties (TFiler::DefineProperty / DefineBinaryProperty).
//
// Ownership: a component's owner is its QObject parent; ~TComponent frees the owned components
// (last created first) before QObject deletes any other children. Note one difference to the
// original framework: while a component's constructor runs, its owner's Notification(opInsert)
// sees only the TComponent part of it (C++ construction order), so overrides compare pointers
// and must not cast the inserted component during opInsert.
#include "SysUtils.h"

#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
class TFiler;
class TReader;
class TWriter;

using TObject = QObject;
// Metaclass of the framework: the Qt meta-object of a registered class.
using TPersistentClass = const QMetaObject *;
using TComponentClass = const QMetaObject *;

// Marks a KIV_INTEGER_TYPE as integer kind (the macro does it).
void RegisterIntegerType(QMetaType type);
bool IsIntegerType(QMetaType type);

// ---------------------------------------------------------------------------------------------
// Value types with a meaning of their own (so that the stream knows how to write them).

// Declares a 32-bit integer type that behaves like int in code but is its own property type,
// so the stream can write it by identifier (TColor, TCursor, TFontCharset ...). Use at global
// scope in a header: KIV_INTEGER_TYPE(TColor)
#define KIV_INTEGER_TYPE(Name)                                      \
    struct Name                                                     \
    {                                                               \
        qint32 Value = 0;                                           \
        constexpr Name() = default;                                 \
        constexpr Name(qint32 v) : Value(v) {}                      \
        constexpr operator qint32() const { return Value; }         \
    };                                                              \
    Q_DECLARE_METATYPE(Name)                                        \
    inline const bool kivIntegerTypeRegistered_##Name =             \
        (RegisterIntegerType(QMetaType::fromType<Name>()), true);

// A point in time as days since 30 Dec 1899 (the fraction is the time of day).
struct TDateTime
{
    double Value = 0;
    constexpr TDateTime() = default;
    constexpr TDateTime(double v) : Value(v) {}
    constexpr operator double() const { return Value; }
};
Q_DECLARE_METATYPE(TDateTime)

// Fixed-point money value with four decimals, stored as value * 10000.
struct Currency
{
    qint64 Scaled = 0;
    static Currency FromDouble(double v);
    static constexpr Currency FromScaled(qint64 s)
    {
        Currency c;
        c.Scaled = s;
        return c;
    }
    double ToDouble() const { return double(Scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.Scaled == b.Scaled; }
};
Q_DECLARE_METATYPE(Currency)

// The stored form of an event: the name of the method bound to it ("" = unassigned).
struct TMethod
{
    QString Name;
    bool IsAssigned() const { return !Name.isEmpty(); }
    friend bool operator==(const TMethod &a, const TMethod &b) { return a.Name == b.Name; }
};
Q_DECLARE_METATYPE(TMethod)

// What an event carries besides its C++ handler: calls linked by a script host, made after the
// handler, each tagged with the host that linked it so that the host can take its own back.
// Events declared with KIV_EVENT are found by their published name (FindEvent).
//
// Most events of most controls are never set, so an event holds nothing but one pointer until
// a method name, a handler or a link is given to it.
class TEventBase
{
public:
    using TLinkCall = std::function<void(const QVariantList &Args)>;

    TEventBase() = default;
    // A copy carries the method name, but no links.
    TEventBase(const TEventBase &Other) { SetName(Other.Name()); }
    TEventBase &operator=(const TEventBase &Other)
    {
        if (this != &Other)
            SetName(Other.Name());
        return *this;
    }
    ~TEventBase();

    // The method name as stored in files ("" = unassigned).
    QString Name() const { return FState ? FState->Name : QString(); }
    void SetName(const QString &Value);

    void AddLink(const void *Linker, const QString &Method, TLinkCall Call);
    // Removes every link Linker made.
    void RemoveLinks(const void *Linker);
    bool HasLink(const void *Linker, const QString &Method) const;
    bool HasLinks() const { return FState && !FState->Links.isEmpty(); }

protected:
    void CallLinks(const QVariantList &Args) const;
    // Makes the member event Offset bytes after the QObject of an instance of Class findable
    // under Name; called once for each member event of a class.
    static void RegisterMemberEvent(const QMetaObject *Class, const char *Name, std::ptrdiff_t Offset);

    struct TLink
    {
        const void *Linker;
        QString Method;
        TLinkCall Call;
    };
    // Everything an event holds once set; the handler's type is the derived event's business.
    struct TState
    {
        QString Name;
        QList<TLink> Links;
        std::shared_ptr<void> Handler;
    };
    TState &State();
    // Frees the state again once it holds nothing.
    void DropEmptyState();
    std::unique_ptr<TState> FState;
};

// The event published as Name ("OnClick", compared without case) of Object, or null.
TEventBase *FindEvent(const QObject *Object, const QString &Name);
// The published names of Object's events, in declaration order.
QStringList EventNames(const QObject *Object);

// An event argument as a script sees it: objects, numbers, enumerations, flags and texts; other
// types (and pointers to classes not known here) as an invalid variant.
template <class T>
QVariant EventArgument(const T &Value)
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_pointer_v<U> && std::is_convertible_v<U, const QObject *>)
        return QVariant::fromValue(const_cast<QObject *>(static_cast<const QObject *>(Value)));
    else if constexpr (std::is_enum_v<U>)
        return QVariant(qint64(Value));
    else if constexpr (std::is_arithmetic_v<U>)
        return QVariant::fromValue(Value);
    else if constexpr (std::is_same_v<U, QString>)
        return QVariant(Value);
    else if constexpr (requires { Value.toInt(); })
        return QVariant(qint64(Value.toInt()));
    else
        return QVariant();
}

// An event: the method name read from a file plus the handler bound in C++, followed by the
// calls a script host linked. Calling an event without either does nothing.
template <typename... Args>
class TEvent : public TEventBase
{
public:
    using Handler = std::function<void(Args...)>;

    TEvent() = default;
    // A member event that scripts can find under its published name (KIV_EVENT makes these).
    // Tag is a type of each member's own, so that every member registers once, with its first
    // instance, instead of at every construction.
    template <class H, class Tag>
    TEvent(H *Holder, const char *PublishedName, Tag)
    {
        if constexpr (std::is_base_of_v<QObject, H>) {
            static_assert(QtPrivate::HasQ_OBJECT_Macro<H>::Value, "a class with KIV_EVENT needs Q_OBJECT");
            static const bool registered = [&] {
                const auto *base = reinterpret_cast<const char *>(static_cast<const TEventBase *>(this));
                const auto *holder = reinterpret_cast<const char *>(static_cast<const QObject *>(Holder));
                RegisterMemberEvent(&H::staticMetaObject, PublishedName, base - holder);
                return true;
            }();
            (void)registered;
        }
    }
    // A copy carries the method name and the handler, but no links.
    TEvent(const TEvent &Other) : TEventBase(Other) { *this = Other.Func(); }
    TEvent &operator=(const TEvent &Other)
    {
        if (this != &Other) {
            TEventBase::operator=(Other);
            *this = Other.Func();
        }
        return *this;
    }
    TEvent &operator=(Handler h)
    {
        if (h)
            State().Handler = std::make_shared<Handler>(std::move(h));
        else if (FState) {
            FState->Handler.reset();
            DropEmptyState();
        }
        return *this;
    }
    // The bound handler (an empty one when none is).
    Handler Func() const
    {
        const Handler *h = handler();
        return h ? *h : Handler();
    }
    explicit operator bool() const { return handler() || HasLinks(); }
    void operator()(Args... args) const
    {
        if (!FState)
            return;
        // Held while calling: the handler may rebind or clear this event.
        const std::shared_ptr<void> keep = FState->Handler;
        const auto *h = static_cast<const Handler *>(keep.get());
        if (!HasLinks()) {
            if (h)
                (*h)(std::forward<Args>(args)...);
            return;
        }
        // The script sees the arguments as they were passed (a handler may take them over).
        const QVariantList scriptArgs{EventArgument(args)...};
        if (h)
            (*h)(std::forward<Args>(args)...);
        CallLinks(scriptArgs);
    }
    TMethod Method() const { return TMethod{Name()}; }
    void SetMethod(const TMethod &m) { SetName(m.Name); }

private:
    const Handler *handler() const
    {
        return FState ? static_cast<const Handler *>(FState->Handler.get()) : nullptr;
    }
};

using TNotifyEvent = TEvent<TObject *>;

// Member, accessor and TMethod property functions of one event; pair it with
//   Q_PROPERTY(TMethod OnX READ GetOnX WRITE SetOnX)
// (it leaves the class in a public section).
#define KIV_EVENT(Type, Name)                                           \
public:                                                                 \
    Type F##Name{this, #Name, [] {}};                                   \
    Type &Name() { return F##Name; }                                    \
    const Type &Name() const { return F##Name; }                        \
    TMethod Get##Name() const { return F##Name.Method(); }              \
    void Set##Name(const TMethod &m) { F##Name.SetMethod(m); }

// ---------------------------------------------------------------------------------------------
// Names of integer values (clBtnFace, crHandPoint): the stream writes an integer property of a
// registered type as identifier when it has a name and reads identifiers back.
struct TIdentMapEntry
{
    qint32 Value;
    const char *Name;
};
using TIdentToInt = std::function<bool(const QString &ident, qint32 &value)>;
using TIntToIdent = std::function<bool(qint32 value, QString &ident)>;

void RegisterIntegerConsts(QMetaType type, TIdentToInt identToInt, TIntToIdent intToIdent);
template <class T>
void RegisterIntegerConsts(TIdentToInt identToInt, TIntToIdent intToIdent)
{
    RegisterIntegerConsts(QMetaType::fromType<T>(), std::move(identToInt), std::move(intToIdent));
}
// Lookup in a map table (names compared without case).
bool IdentToInt(const QString &ident, qint32 &value, const TIdentMapEntry *map, int count);
bool IntToIdent(qint32 value, QString &ident, const TIdentMapEntry *map, int count);
// The converters registered for an integer type, or null.
const TIdentToInt *FindIdentToInt(QMetaType type);
const TIntToIdent *FindIntToIdent(QMetaType type);

// ---------------------------------------------------------------------------------------------
class TPersistent : public QObject
{
    Q_OBJECT
public:
    explicit TPersistent(QObject *parent = nullptr);
    ~TPersistent() override;

    // Copies Source into this object; when this class cannot, Source.AssignTo(this) is asked;
    // when that cannot either, EConvertError.
    virtual void Assign(TPersistent *Source);
    // Owner in the sense of the name path (a collection's owner, a sub-object's control).
    virtual TPersistent *GetOwner() const;
    virtual QString GetNamePath() const;
    QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }
    bool InheritsFrom(TPersistentClass cls) const;

    // Properties a class streams beyond its published ones; called by reader and writer.
    virtual void DefineProperties(TFiler *Filer);
    // A property the reader found no place for (Path: its name below this object, dotted for
    // sub-properties); true when the object took the value (the reader's position is after
    // it). The default takes none, so the reader reports the property.
    virtual bool ReadUnknownProperty(TReader *Reader, const QString &Path);

protected:
    virtual void AssignTo(TPersistent *Dest);
    [[noreturn]] void AssignError(TPersistent *Source);
};

// ---------------------------------------------------------------------------------------------
enum TOperation { opInsert, opRemove };

enum TComponentStateItem : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
    csFreeNotification = 1u << 8,
    csInline = 1u << 9,
    csDesignInstance = 1u << 10,
};
Q_DECLARE_FLAGS(TComponentState, TComponentStateItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComponentState)

enum TComponentStyleItem : unsigned {
    csInheritable = 1u << 0,
    csCheckPropAvail = 1u << 1,
    csSubComponent = 1u << 2,
    csTransient = 1u << 3,
};
Q_DECLARE_FLAGS(TComponentStyle, TComponentStyleItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComponentStyle)

using TGetChildProc = std::function<void(TComponent *Child)>;

class TComponent : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName STORED false)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_CLASSINFO("default:Tag", "0")
public:
    explicit TComponent(TComponent *AOwner = nullptr);
    ~TComponent() override;

    // Frees the component (same as delete; kept for code that reads like the original).
    void Free() { delete this; }

    TComponent *Owner() const { return FOwner; }
    const QString &Name() const { return FName; }
    virtual void SetName(const QString &NewName);
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    // Owned components in creation order.
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent *Components(int index) const { return FComponents.at(index); }
    const QList<TComponent *> &ComponentList() const { return FComponents; }
    int ComponentIndex() const;
    void SetComponentIndex(int value);
    // Owned component of that name (compared without case), or null.
    TComponent *FindComponent(const QString &AName) const;
    void InsertComponent(TComponent *AComponent);
    void RemoveComponent(TComponent *AComponent);
    void DestroyComponents();

    TComponentState ComponentState() const { return FComponentState; }
    TComponentStyle ComponentStyle() const { return FComponentStyle; }
    void SetSubComponent(bool value);
    void SetDesigning(bool value, bool SetChildren = true);
    void SetInline(bool value);
    // Marks the component and its owned components as being destroyed (called by the destructor;
    // a descendant's destructor may call it first to tell its owned components early).
    void Destroying();

    // Free notification: AComponent is told (Notification opRemove) when this one is freed,
    // and the other way round.
    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);

    QString GetNamePath() const override;
    TPersistent *GetOwner() const override;

    // Streaming hooks.
    virtual bool HasParent() const;
    virtual TComponent *GetParentComponent() const;
    virtual void SetParentComponent(TComponent *Value);
    // Lists the components written as children of this one when Root is written.
    virtual void GetChildren(const TGetChildProc &Proc, TComponent *Root);
    virtual TComponent *GetChildOwner();
    virtual TComponent *GetChildParent();
    virtual void SetChildOrder(TComponent *Child, int Order);
    virtual void ReadState(TReader *Reader);
    virtual void WriteState(TWriter *Writer);
    // After the whole root was read and references were resolved.
    virtual void Loaded();

    // Used by the reader while it fills in a component.
    void SetComponentStateFlag(TComponentStateItem flag, bool on);

protected:
    virtual void Notification(TComponent *AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName);
    virtual void ValidateInsert(TComponent *AComponent);
    virtual void ValidateContainer(TComponent *AComponent);
    virtual void Updating();
    virtual void Updated();

private:
    friend class TReader;
    friend void NotifyComponent(TComponent *, TComponent *, TOperation);
    void insertOwned(TComponent *AComponent);
    void removeOwned(TComponent *AComponent);
    void removeFreeNotifications();

    TComponent *FOwner = nullptr;
    QString FName;
    int FTag = 0;
    QList<TComponent *> FComponents;
    QList<TComponent *> FFreeNotifies;
    TComponentState FComponentState;
    TComponentStyle FComponentStyle = csInheritable;
};

// Calls Notification on a component from outside (the reader and helper units need it).
void NotifyComponent(TComponent *Target, TComponent *AComponent, TOperation Operation);

// ---------------------------------------------------------------------------------------------
// Class registry: class name -> factory. Components are created with an owner; other persistent
// classes (collection items, list items) without one.
using TClassFactory = std::function<TPersistent *(TComponent *Owner)>;

void RegisterClassFactory(TPersistentClass cls, TClassFactory factory);
template <class T>
void RegisterClass()
{
    static_assert(std::is_base_of_v<TPersistent, T>, "only persistent classes can be registered");
    RegisterClassFactory(&T::staticMetaObject, [](TComponent *Owner) -> TPersistent * {
        if constexpr (std::is_base_of_v<TComponent, T>)
            return new T(Owner);
        else if constexpr (std::is_base_of_v<TCollectionItem, T>)
            return new T(static_cast<TCollection *>(nullptr));
        else {
            (void)Owner;
            return new T();
        }
    });
}
template <class... T>
void RegisterClasses()
{
    (RegisterClass<T>(), ...);
}
// Registers cls under a second name (the stream may name it either way).
void RegisterClassAlias(TPersistentClass cls, const QString &Alias);
void UnRegisterClass(TPersistentClass cls);

// The class registered under Name (exact name first, then without case), or null.
TPersistentClass GetClass(const QString &Name);
// Same, but EClassNotFound "Klasse %s nicht gefunden" when there is none.
TPersistentClass FindClass(const QString &Name);
bool IsClassRegistered(TPersistentClass cls);
// Every registered name with its class (aliases included), sorted by name.
QList<std::pair<QString, TPersistentClass>> RegisteredClasses();
// New instance of a registered class; EClassNotFound when cls is not registered.
TPersistent *CreateInstance(TPersistentClass cls, TComponent *Owner = nullptr);
TComponent *CreateComponent(TComponentClass cls, TComponent *Owner);
bool ClassInheritsFrom(TPersistentClass cls, TPersistentClass base);
QString ClassNameOf(TPersistentClass cls);

// Registration at program start from a unit's .cpp: KIV_REGISTER_CLASSES(TFoo, TBar)
template <class... T>
struct TClassRegistrar
{
    TClassRegistrar() { RegisterClasses<T...>(); }
};
#define KIV_REGISTER_CLASSES_CAT2(a, b) a##b
#define KIV_REGISTER_CLASSES_CAT(a, b) KIV_REGISTER_CLASSES_CAT2(a, b)
#define KIV_REGISTER_CLASSES(...) \
    static const TClassRegistrar<__VA_ARGS__> KIV_REGISTER_CLASSES_CAT(kivClassRegistrar_, __COUNTER__);

// ---------------------------------------------------------------------------------------------
// Roots that "Root.Name" references may name (forms, data modules, project roots). The reader
// looks a root up here by name (without case).
void AddGlobalRoot(TComponent *Root);
void RemoveGlobalRoot(TComponent *Root);
TComponent *FindGlobalComponent(const QString &Name);

// Component named by a dotted path below Root ("Frame1.Button1"; "Owner" = the component itself).
TComponent *FindNestedComponent(TComponent *Root, const QString &NamePath);

// ---------------------------------------------------------------------------------------------
// String lists. A TStrings streams its lines as the defined list property "Strings"
// (Lines.Strings = ('a' 'b')), written only when it has lines.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent
{
    Q_OBJECT
public:
    explicit TStrings(QObject *parent = nullptr);
    ~TStrings() override;

    virtual int Count() const = 0;
    virtual QString Get(int Index) const = 0;
    virtual void Put(int Index, const QString &S);
    virtual QObject *GetObject(int Index) const;
    virtual void PutObject(int Index, QObject *AObject);
    virtual void Insert(int Index, const QString &S) = 0;
    virtual void InsertObject(int Index, const QString &S, QObject *AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const QString &S);
    virtual int AddObject(const QString &S, QObject *AObject);
    void Append(const QString &S) { Add(S); }
    virtual void AddStrings(TStrings *Strings);
    void AddStrings(const QStringList &Strings);
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);

    QString Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const QString &S) { Put(Index, S); }
    QObject *Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, QObject *AObject) { PutObject(Index, AObject); }

    // Lookup: texts compared without case (the original's AnsiCompareText).
    virtual int IndexOf(const QString &S) const;
    int IndexOfName(const QString &Name) const;
    int IndexOfObject(QObject *AObject) const;
    // Name=value lines.
    QString Names(int Index) const;
    QString Values(const QString &Name) const;
    void SetValues(const QString &Name, const QString &Value);
    QString ValueFromIndex(int Index) const;
    QChar NameValueSeparator = QLatin1Char('=');

    // All lines, each followed by CR LF; setting splits at CR LF, LF or CR.
    virtual QString Text() const;
    virtual void SetText(const QString &Value);
    // Comma-separated form: items with blanks, commas or quotes are double-quoted.
    QString CommaText() const;
    void SetCommaText(const QString &Value);
    QString DelimitedText() const;
    void SetDelimitedText(const QString &Value);
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');

    QStringList ToStringList() const;
    void SetStringList(const QStringList &Lines);
    bool Equals(const TStrings *Strings) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;

protected:
    void AssignTo(TPersistent *Dest) override;
    virtual void SetUpdateState(bool Updating);
    void Error(const QString &Msg, int Data) const;

private:
    int FUpdateCount = 0;
};

class TStringList : public TStrings
{
    Q_OBJECT
public:
    explicit TStringList(QObject *parent = nullptr);
    ~TStringList() override;

    int Count() const override { return int(FList.size()); }
    QString Get(int Index) const override;
    void Put(int Index, const QString &S) override;
    QObject *GetObject(int Index) const override;
    void PutObject(int Index, QObject *AObject) override;
    int Add(const QString &S) override;
    int AddObject(const QString &S, QObject *AObject) override;
    void Insert(int Index, const QString &S) override;
    void InsertObject(int Index, const QString &S, QObject *AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const QString &S) const override;

    // Binary search in a sorted list; Index = where S is or would be.
    bool Find(const QString &S, int &Index) const;
    virtual void Sort();
    void CustomSort(const std::function<int(TStringList *List, int Index1, int Index2)> &Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates = dupIgnore;
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    // Frees the objects of deleted lines.
    bool OwnsObjects = false;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const QString &S1, const QString &S2) const;

private:
    struct Item
    {
        QString S;
        QObject *Object = nullptr;
    };
    void checkIndex(int Index, bool allowEnd = false) const;
    void insertItem(int Index, const QString &S, QObject *AObject);
    QList<Item> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
};

// ---------------------------------------------------------------------------------------------
// Collections: owned lists of items of one class, streamed as a collection value (type 14).
class TCollectionItem : public TPersistent
{
    Q_OBJECT
public:
    explicit TCollectionItem(TCollection *Collection = nullptr);
    ~TCollectionItem() override;

    TCollection *Collection() const { return FCollection; }
    virtual void SetCollection(TCollection *Value);
    int Index() const;
    virtual void SetIndex(int Value);
    int ID() const { return FID; }
    virtual QString DisplayName() const;
    QString GetNamePath() const override;
    TPersistent *GetOwner() const override;
    // Items of the same class copy their published properties; others as TPersistent.
    void Assign(TPersistent *Source) override;

protected:
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent
{
    Q_OBJECT
public:
    explicit TCollection(TPersistentClass ItemClass = &TCollectionItem::staticMetaObject, TPersistent *Owner = nullptr);
    ~TCollection() override;

    TPersistentClass ItemClass() const { return FItemClass; }
    int Count() const { return int(FItems.size()); }
    TCollectionItem *Items(int Index) const;
    TCollectionItem *Add();
    TCollectionItem *Insert(int Index);
    void Delete(int Index);
    void Clear();
    TCollectionItem *FindItemID(int ID) const;
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    void Assign(TPersistent *Source) override;
    TPersistent *GetOwner() const override { return FOwner; }
    QString GetNamePath() const override;
    // Name of the owner's property that holds this collection (for name paths).
    QString PropName() const;

    // Called after items changed (null = all); the default calls OnUpdate.
    virtual void Update(TCollectionItem *Item);
    std::function<void(TCollectionItem *Item)> OnUpdate;

protected:
    void Changed();

private:
    friend class TCollectionItem;
    void insertItem(TCollectionItem *Item);
    void removeItem(TCollectionItem *Item);
    TCollectionItem *createItem();

    TPersistentClass FItemClass;
    TPersistent *FOwner;
    QList<TCollectionItem *> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
};
