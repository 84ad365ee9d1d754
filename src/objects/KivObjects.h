#pragma once
// The tutorial side of every control and page: TKivObject with its visible mode, its tutorial
// properties (own values or links to other components' properties), its script host and its
// link to a library item; the enumerations of play, visible and audio modes; and the interfaces
// through which generic code (frames, exercises, value substitution, scripts) reaches controls
// without knowing their classes.
//
// A control that carries a tutorial object:
//   - derives from IKivObjectHolder as well as from its framework base;
//   - creates it in its constructor with TKivObject::CreateFor(this) (the object is no owned
//     component: it streams inside the control as the sub-component "KivObject" and goes away
//     with the control);
//   - publishes it:  Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
//   - calls UpdateFromLibrary before it paints and after it was loaded.
#include "vcl/Classes.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <initializer_list>

class TControl;
class TWinControl;
class TTreeNode;
class TKivObject;
class TKivLibComponent;
class TKivActionParams;
class TTopTransObject;

// Chains of library items and of hosts come from files; a chain longer than this is a loop.
inline constexpr int MaxChainDepth = 64;

namespace KivTypes {
Q_NAMESPACE

enum TKivPropType { tptLocale, tptLink, tptInherited };
Q_ENUM_NS(TKivPropType)

enum TKivPropFlag : unsigned { tpfToolbar = 1u << 0 };
Q_ENUM_NS(TKivPropFlag)
Q_DECLARE_FLAGS(TKivPropFlags, TKivPropFlag)
Q_FLAG_NS(TKivPropFlags)

enum TKivAudioMode { tamAudioText, tamAudio, tamText };
Q_ENUM_NS(TKivAudioMode)

enum TKivPlayMode { tpmDefault, tpmNormal, tpmPresentation, tpmExercise, tpmSolution };
Q_ENUM_NS(TKivPlayMode)

enum TKivVisibleMode { tvmAll, tvmNone, tvmNormalPresentation, tvmExerciseSolution, tvmExercise, tvmSolution };
Q_ENUM_NS(TKivVisibleMode)

enum TKivDesignFlag : unsigned {
    tdfShowable = 1u << 0,
    tdfDeletable = 1u << 1,
    tdfEditDialog = 1u << 2,
    tdfDesignable = 1u << 3,
    tdfRunnable = 1u << 4,
    tdfScript = 1u << 5,
};
Q_ENUM_NS(TKivDesignFlag)
Q_DECLARE_FLAGS(TKivDesignFlags, TKivDesignFlag)
Q_FLAG_NS(TKivDesignFlags)

// Value kinds of exercise items; the ordinal is what IKivExerciseItem passes around.
enum TKivExpertItemType {
    tetUnknown,
    tetFormatText,
    tetSelectButton,
    tetActionButton,
    tetEditText,
    tetDrag,
    tetDrop,
    tetList,
    tetPicture,
    tetText,
};
Q_ENUM_NS(TKivExpertItemType)

} // namespace KivTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(KivTypes::TKivPropFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(KivTypes::TKivDesignFlags)

using KivTypes::TKivAudioMode;
using KivTypes::TKivDesignFlag;
using KivTypes::TKivDesignFlags;
using KivTypes::TKivExpertItemType;
using KivTypes::TKivPlayMode;
using KivTypes::TKivPropFlag;
using KivTypes::TKivPropFlags;
using KivTypes::TKivPropType;
using KivTypes::TKivVisibleMode;
using enum KivTypes::TKivPropType;
using enum KivTypes::TKivPropFlag;
using enum KivTypes::TKivAudioMode;
using enum KivTypes::TKivPlayMode;
using enum KivTypes::TKivVisibleMode;
using enum KivTypes::TKivDesignFlag;
using enum KivTypes::TKivExpertItemType;

// A set of an enumeration whose values are ordinals 0..31 (bit n = ordinal n), for sets that
// are passed around in code but never streamed.
template <class E>
class TOrdinalSet
{
public:
    constexpr TOrdinalSet() = default;
    constexpr TOrdinalSet(std::initializer_list<E> values)
    {
        for (E v : values)
            FBits |= 1u << unsigned(v);
    }
    static constexpr TOrdinalSet FromBits(quint32 bits)
    {
        TOrdinalSet s;
        s.FBits = bits;
        return s;
    }
    constexpr bool Contains(E v) const { return (FBits >> unsigned(v)) & 1u; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr quint32 Bits() const { return FBits; }
    constexpr TOrdinalSet &operator<<(E v)
    {
        FBits |= 1u << unsigned(v);
        return *this;
    }
    friend constexpr bool operator==(TOrdinalSet a, TOrdinalSet b) { return a.FBits == b.FBits; }

private:
    quint32 FBits = 0;
};

using TKivPropTypes = TOrdinalSet<TKivPropType>;
using TKivExpertItemTypes = TOrdinalSet<TKivExpertItemType>;
inline constexpr TKivPropTypes AllKivPropTypes{tptLocale, tptLink, tptInherited};

// The completion callback a running step calls when it is done.
using TKivDoneProc = std::function<void()>;

// ---------------------------------------------------------------------------------------------
// Interfaces of tutorial controls. Controls derive from them besides their framework base;
// Supports<I>(object) finds them (the GUIDs name them for the script host).

class IKivObjectHolder
{
public:
    static constexpr const char *IID = "{AEC91047-CAC7-43C3-B005-F927268824B4}";
    virtual ~IKivObjectHolder() = default;
    virtual TKivObject *GetKivObject() const = 0;
    // Copies Value into the holder's own object.
    virtual void SetKivObject(TKivObject *Value) = 0;
};

class IKivActionTarget
{
public:
    static constexpr const char *IID = "{3F477416-5D5F-4A19-854F-98F64E2AF686}";
    virtual ~IKivActionTarget() = default;
    // Fills Names with the captions of the actions, index = action id.
    virtual void GetActionNames(TStrings *Names) = 0;
    // The parameter class action ActionId needs, or null.
    virtual TPersistentClass GetActionParamsClass(int ActionId) = 0;
    // True when the action is (with TestOnly: would be) carried out.
    virtual bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) = 0;
};

class IKivExerciseItem
{
public:
    static constexpr const char *IID = "{FE73AC31-43C1-498A-B7BC-0A26F178D055}";
    virtual ~IKivExerciseItem() = default;
    virtual TKivExpertItemTypes GetItemTypes() = 0;
    virtual void SetItemValue(TKivExpertItemType ItemType, const QVariant &Value) = 0;
    virtual void GetItemValue(TKivExpertItemType ItemType, QVariant &Value) = 0;
};

class IKivRunnable
{
public:
    static constexpr const char *IID = "{13223E75-661B-4A77-A091-CE7FA75582A2}";
    virtual ~IKivRunnable() = default;
    // Starts; Done is called when finished. False when there is nothing to run.
    virtual bool Start(const TKivDoneProc &Done) = 0;
    virtual void Stop() = 0;
};

class IKivTutorialStep
{
public:
    static constexpr const char *IID = "{502B0B32-C142-4C8D-9F81-C8E1ED90294C}";
    virtual ~IKivTutorialStep() = default;
    // True when the page must wait until the step calls Done.
    virtual bool RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done) = 0;
};

class IKivDesignItem
{
public:
    static constexpr const char *IID = "{B5E4DC3E-AF1A-4AE3-AE4C-97FF7855440F}";
    virtual ~IKivDesignItem() = default;
    virtual TKivDesignFlags GetDesignFlags() = 0;
    virtual TComponent *GetDesignPage() = 0;
    virtual TComponent *GetDesignControl() = 0;
    virtual void DesignShow(TWinControl *Parent) = 0;
    virtual void DesignHide() = 0;
    virtual void DesignEditDialog() = 0;
    virtual void DesignChanged() = 0;
};

class IKivTransparent
{
public:
    static constexpr const char *IID = "{CCD29813-F6DC-482B-AA74-C41E7C3A27D5}";
    virtual ~IKivTransparent() = default;
    virtual TTopTransObject *GetTransObject() = 0;
};

// What sits in the data of a tree node (tree pages, library items) and wants to know its node.
class IKivTreeNodeData
{
public:
    virtual ~IKivTreeNodeData() = default;
    virtual void AttachNode(TTreeNode *Node) = 0;
};

// A script host counts as empty when its text is blank; only non-empty hosts are stored.
// Pages, frames and the project reach the scripting layer through this interface (it lies
// above them); a host that cannot run scripts keeps the defaults.
class IKivScriptHost
{
public:
    virtual ~IKivScriptHost() = default;
    virtual bool IsScriptEmpty() const = 0;
    // Links the script's event functions and runs its main body; errors are reported, never
    // thrown.
    virtual void StartScript() {}
    // Removes every event link of the script.
    virtual void StopScript() {}
    // For the hosts of a page's controls, which are never started: links the script's event
    // functions to the control's events without running the script's main body.
    virtual void LinkOwnEvents() {}
    // Links the event EventName of Control to the script function ScriptMethod (after the
    // control's own handler) unless the same link exists.
    virtual bool AddEventLink(TComponent *, const QString &, const QString &) { return false; }
    // A one-shot timer that runs Code after Interval milliseconds; null when none can be made.
    virtual QObject *CreateScriptTimer(const QString &, int) { return nullptr; }
};

// The interface I of an object, or null.
template <class I>
I *Supports(const QObject *Object)
{
    return dynamic_cast<I *>(const_cast<QObject *>(Object));
}

// ---------------------------------------------------------------------------------------------
// One tutorial property: an own value, a link to a published property of another component, or
// (tptInherited) a value that overrides a linked property of the library item while painting.
class TKivProperty : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(KivTypes::TKivPropType PropType READ PropType WRITE SetPropType)
    Q_CLASSINFO("default:PropType", "tptLocale")
    Q_PROPERTY(KivTypes::TKivPropFlags Flags READ Flags WRITE SetFlags)
    Q_CLASSINFO("default:Flags", "[]")
    Q_PROPERTY(int ID READ PropID WRITE SetPropID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_CLASSINFO("stored:Value", "IsValueStored")
    Q_PROPERTY(TComponent *LinkComp READ LinkComp WRITE SetLinkComp)
    Q_PROPERTY(QString LinkPropName READ LinkPropName WRITE SetLinkPropName)
public:
    // A new property gets a random ID from 0 to 2147483646.
    explicit TKivProperty(TCollection *Collection = nullptr);

    TKivPropType PropType() const { return FPropType; }
    void SetPropType(TKivPropType Value) { FPropType = Value; }
    TKivPropFlags Flags() const { return FFlags; }
    void SetFlags(TKivPropFlags Value) { FFlags = Value; }
    int PropID() const { return FPropID; }
    void SetPropID(int Value) { FPropID = Value; }
    QString Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    TComponent *LinkComp() const { return FLinkComp; }
    void SetLinkComp(TComponent *Value) { FLinkComp = Value; }
    QString LinkPropName() const { return FLinkPropName; }
    void SetLinkPropName(const QString &Value) { FLinkPropName = Value; }

    // With a link: the linked property's current value (an object that is no component as its
    // text form); without: the stored value.
    QVariant Value() const;
    // With a link: sets the linked property (an object property from its text form); without:
    // stores the value.
    void SetValue(const QVariant &Value);
    bool IsLinked() const;
    Q_INVOKABLE bool IsValueStored() const { return FPropType != tptLink; }

    // The tutorial object the property belongs to, or null.
    TKivObject *KivObject() const;

private:
    TKivPropType FPropType = tptLocale;
    TKivPropFlags FFlags;
    int FPropID = 0;
    QString FName;
    QVariant FValue;
    QPointer<TComponent> FLinkComp;
    QString FLinkPropName;
};

class TKivProperties : public TCollection
{
    Q_OBJECT
public:
    explicit TKivProperties(TPersistent *Owner = nullptr);
    TKivProperty *Items(int Index) const { return static_cast<TKivProperty *>(TCollection::Items(Index)); }
    TKivProperty *Add() { return static_cast<TKivProperty *>(TCollection::Add()); }
};

// ---------------------------------------------------------------------------------------------
class TKivObject : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
    Q_CLASSINFO("default:Locked", "False")
    Q_PROPERTY(KivTypes::TKivVisibleMode VisibleMode READ VisibleMode WRITE SetVisibleMode)
    Q_CLASSINFO("stored:VisibleMode", "IsVisibleModeStored")
    Q_PROPERTY(QString LibCompName READ LibCompName WRITE SetLibCompName)
    Q_PROPERTY(TComponent *Scripter READ StreamedScripter)
    Q_CLASSINFO("stored:Scripter", "IsScripterStored")
    Q_PROPERTY(TKivProperties *Props READ Props WRITE SetProps)
    Q_CLASSINFO("stored:Props", "IsPropsStored")
public:
    // For the class registry; controls use CreateFor.
    explicit TKivObject(TComponent *AOwner = nullptr);
    ~TKivObject() override;
    // The object of Control: no owner, named "KivObject", a sub-component that streams inside
    // the control, freed together with the control (or earlier by the control itself).
    static TKivObject *CreateFor(TComponent *Control);

    // The control it belongs to (null for a free-standing object).
    TComponent *Control() const { return FControl; }

    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    TKivVisibleMode VisibleMode() const { return FVisibleMode; }
    void SetVisibleMode(TKivVisibleMode Value) { FVisibleMode = Value; }
    // A control class sets its default and its initial mode at once (VisibleMode is stored only
    // when it differs from the default).
    void SetDefaultVisibleMode(TKivVisibleMode Value);
    TKivVisibleMode DefaultVisibleMode() const { return FDefaultVisibleMode; }
    Q_INVOKABLE bool IsVisibleModeStored() const { return FVisibleMode != FDefaultVisibleMode; }

    // The library link as "KivName#ID". Writing keeps the text as pending name (looked up on
    // first use); an empty text drops the link at once.
    QString LibCompName() const;
    void SetLibCompName(const QString &Value);
    QString PendingLibName() const { return FPendingLibName; }

    // The script host, created on first use (null while no script host class is registered).
    TComponent *Scripter();
    TComponent *ScripterIfAny() const { return FScripter; }
    // The published side of Scripter: while the control is being read the host is made for
    // the script in the stream; otherwise only an existing host shows, so writing makes none.
    TComponent *StreamedScripter();
    Q_INVOKABLE bool IsScripterStored() const;

    TKivProperties *Props() const;
    void SetProps(TKivProperties *Value);
    Q_INVOKABLE bool IsPropsStored() const { return FProps && FProps->Count() > 0; }

    // The linked library item, looking up a pending name first ("Vorlage "%s" nicht gefunden!"
    // when none is found).
    TKivLibComponent *LibraryItem();
    // The item linked now, without looking anything up.
    TKivLibComponent *LinkedItem() const { return FLibItem; }
    void LinkLibraryItem(TKivLibComponent *Item);
    // Copies changed values of the item's protected properties into the control.
    void UpdateFromLibrary();
    int LibChangeCount() const { return FLibChangeCount; }

    // The component made from the library item for this control while a page is shown.
    TComponent *LibInstance() const { return FLibInstance; }
    void SetLibInstance(TComponent *Instance, bool Owned);
    // For a control inside a library instance: the page control it stands for.
    TComponent *HostControl() const { return FHostControl; }
    void SetHostControl(TComponent *Value) { FHostControl = Value; }

    void Assign(TPersistent *Source) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    int copyProtectedProperties();

    QPointer<TComponent> FControl;
    bool FLocked = false;
    TKivVisibleMode FVisibleMode = tvmAll;
    TKivVisibleMode FDefaultVisibleMode = tvmAll;
    mutable TKivProperties *FProps = nullptr;
    QPointer<TComponent> FScripter;
    TKivLibComponent *FLibItem = nullptr;
    QString FPendingLibName;
    QString FUnresolvedLibName;
    int FLibChangeCount = 0;
    TComponent *FLibInstance = nullptr;
    bool FOwnsLibInstance = false;
    QPointer<TComponent> FHostControl;
};

// ---------------------------------------------------------------------------------------------
// Operations on controls and their tutorial objects.

// The tutorial object of any object through IKivObjectHolder, or null.
TKivObject *KivObjectOf(const QObject *Object);

// Whether a control with that visible mode shows in the play mode.
bool IsVisibleModeInPlayMode(TKivVisibleMode VisibleMode, TKivPlayMode PlayMode);
// The same for a control; false for one without tutorial object.
bool IsVisibleInMode(const QObject *Control, TKivPlayMode PlayMode);

// True when Mode equals the project's audio mode or either of them is tamAudioText.
bool AudioModeMatches(TKivAudioMode Mode);
bool AudioModesMatch(TKivAudioMode Mode, TKivAudioMode ProjectMode);
// Where the project's audio mode comes from (installed by the project root; without one the
// project counts as tamAudioText).
void SetProjectAudioModeSource(std::function<TKivAudioMode()> Source);

// The library item of a control's tutorial object (see TKivObject::LibraryItem), or null.
TKivLibComponent *LibraryItemOf(const QObject *Control);
void UpdateFromLibrary(const QObject *Control);
// True when the control's library item protects the property (along the item chain).
bool IsProtected(const QObject *Control, const QString &PropName);

// Tutorial properties of Obj whose type is in Types and, unless ID is -1, whose ID matches;
// with FollowLibrary also those of the linked library item's component, down the chain.
void CollectProps(TKivObject *Obj, QList<TKivProperty *> &List, TKivPropTypes Types, int ID, bool FollowLibrary);
TKivProperty *FindPropByID(TKivObject *Obj, int ID, TKivPropTypes Types, bool FollowLibrary);
// First property whose name matches (without case; empty = any) and, when LinkClass is given,
// whose LinkComp is of that class.
TKivProperty *FindPropByName(TKivObject *Obj, TKivPropTypes Types, const QString &Name,
                             const QMetaObject *LinkClass, bool FollowLibrary);

// Sets a published property from a text: Path is "Property" or "Component.Property" (an owned
// component, without case); a path beginning with ";" is ignored, as are missing components
// and properties.
void SetPropertyText(TComponent *Component, const QString &Path, const QString &Text);
// Copies one published property value from Source to Target (see the .cpp for the kinds).
void CopyProperty(QObject *Source, QObject *Target, const QString &PropName);
void CopyAllProperties(QObject *Source, QObject *Target);
// Takes over Source's property values into Control; with KeepLocalChanges only those the
// control has not changed against its library item (or a fresh instance of its class).
void ApplyLibraryComponent(TComponent *Control, TComponent *Source, bool KeepLocalChanges);
// Follows the host-control chain of library instances up to the outermost control.
TComponent *TopHost(TComponent *Control);

// How a pending library name is looked up: (control class name, "KivName#ID") -> item. The set
// of loaded libraries installs it.
using TLibraryItemFinder = std::function<TKivLibComponent *(const QString &ClassName, const QString &LibName)>;
void SetLibraryItemFinder(TLibraryItemFinder Finder);
TKivLibComponent *FindLibraryItemFor(const QString &ClassName, const QString &LibName);

// Asks a control to repaint (controls only; other components are left alone).
void InvalidateControl(TComponent *Control);
