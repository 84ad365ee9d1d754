/*
 * Holds the per-control tutorial data (TKivObject) with its user properties (TKivProperty), plus
 * free functions that resolve, compare and copy properties between controls and their library
 * items. A TKivObject keeps a library link name pending until LibraryItem is first asked for it.
 * It then resolves the name through the finder installed with SetLibraryItemFinder, links the item
 * and copies the item's protected properties onto the control. UpdateFromLibrary repeats that copy
 * whenever the item's change count has moved. A TKivProperty either holds its own value or
 * forwards reads and writes to a named property of a linked component. The finder and the project
 * audio mode source are process-wide function-local statics.
 */
#include "objects/KivObjects.h"

#include "objects/KivLibItems.h"
#include "objects/PropValues.h"
#include "projectfiles/KivStream.h"
#include "common/ComponentTools.h"
#include "common/TTools.h"
#include "vcl/Controls.h"
#include "vcl/TypInfo.h"

#include <QRandomGenerator>

namespace {

TLibraryItemFinder &libraryItemFinder()
{
    // Empty until SetLibraryItemFinder is called; while it is empty, every lookup gives null.
    static TLibraryItemFinder finder;
    return finder;
}

std::function<TKivAudioMode()> &projectAudioModeSource()
{
    // While this is unset, AudioModeMatches treats the project as tamAudioText, which matches
    // every mode.
    static std::function<TKivAudioMode()> source;
    return source;
}

int randomID()
{
    // bounded gives 0 to 2147483646, so an ID is always a non-negative int; nothing here checks
    // that IDs differ.
    return int(QRandomGenerator::global()->bounded(2147483647u));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TKivProperty

TKivProperty::TKivProperty(TCollection *Collection) : TCollectionItem(Collection), FPropID(randomID()) {}

bool TKivProperty::IsLinked() const
{
    // A property without a link component or link property name uses its own stored value.
    return FLinkComp && !FLinkPropName.isEmpty();
}

TKivObject *TKivProperty::KivObject() const
{
    // The TKivObject is the owner of the collection holding this property; null when the property
    // is in no collection.
    return Collection() ? qobject_cast<TKivObject *>(Collection()->GetOwner()) : nullptr;
}

QVariant TKivProperty::Value() const
{
    if (!IsLinked())
        return FValue;
    const TPropInfo *info = GetPropInfo(FLinkComp.data(), FLinkPropName);
    // A link to a property the component lacks reads as an invalid QVariant.
    if (!info)
        return QVariant();
    if (info->Kind == tkClass) {
        QObject *value = GetObjectProp(FLinkComp.data(), info);
        auto *persistent = qobject_cast<TPersistent *>(value);
        // Persistent sub-objects that are not components are read as their text form; component
        // references and plain values go through GetPropValue.
        if (persistent && !qobject_cast<TComponent *>(value))
            return ComponentToText(persistent, false);
    }
    return kiv::GetPropValue(FLinkComp.data(), info);
}

void TKivProperty::SetValue(const QVariant &Value)
{
    if (!IsLinked()) {
        FValue = Value;
        return;
    }
    // Only writes through a link are logged.
    kiv::LogLine(kiv::llUserProp, KivObject(), QStringLiteral("SetUserProp ") + FName);
    const TPropInfo *info = GetPropInfo(FLinkComp.data(), FLinkPropName);
    // Writing to a property the linked component lacks does nothing.
    if (!info)
        return;
    if (info->Kind == tkClass) {
        QObject *value = GetObjectProp(FLinkComp.data(), info);
        auto *persistent = qobject_cast<TPersistent *>(value);
        if (persistent && !qobject_cast<TComponent *>(value)) {
            // The text is parsed back into the existing sub-object, not into a new one.
            ComponentFromText(Value.toString(), persistent);
            return;
        }
    }
    kiv::SetPropValue(FLinkComp.data(), info, Value);
}

TKivProperties::TKivProperties(TPersistent *Owner) : TCollection(&TKivProperty::staticMetaObject, Owner) {}

// ---------------------------------------------------------------------------------------------
// TKivObject

TKivObject::TKivObject(TComponent *AOwner) : TComponent(AOwner)
{
    kiv::LogLine(kiv::llCreate, this, QStringLiteral("Create"));
}

TKivObject *TKivObject::CreateFor(TComponent *Control)
{
    // Created without an owner; its lifetime is tied to the control below.
    auto *obj = new TKivObject(nullptr);
    obj->FControl = Control;
    obj->SetName(QStringLiteral("KivObject"));
    // Named and flagged as a sub-component, so it is streamed as a property of the control.
    obj->SetSubComponent(true);
    if (Control) {
        // The object is no owned component of the control (so it is never written as a child),
        // yet it lives exactly as long as the control.
        QObject::connect(Control, &QObject::destroyed, obj, [obj] { delete obj; });
    }
    return obj;
}

TKivObject::~TKivObject()
{
    kiv::LogLine(kiv::llCreate, this, QStringLiteral("Destroy"));
    Destroying();
    if (FLibItem)
        FLibItem->RemoveFreeNotification(this);
    FLibItem = nullptr;
    // The field is cleared before the notification is removed, so a Notification arriving
    // meanwhile finds nothing to touch. The instance is deleted only when this object owns it.
    if (FLibInstance) {
        TComponent *instance = FLibInstance;
        FLibInstance = nullptr;
        instance->RemoveFreeNotification(this);
        if (FOwnsLibInstance)
            delete instance;
    }
    // Deleting a null scripter is a no-op.
    delete FScripter.data();
}

void TKivObject::SetDefaultVisibleMode(TKivVisibleMode Value)
{
    FDefaultVisibleMode = Value;
    // Also resets the current mode, so the new default takes effect at once.
    FVisibleMode = Value;
}

QString TKivObject::LibCompName() const
{
    // Writing a control whose link was never looked up (or not found) keeps the name it was
    // read with, so that saving never loses a link.
    auto *self = const_cast<TKivObject *>(this);
    // With no finder installed, the pending name is returned as read instead of trying a lookup.
    if (!FPendingLibName.isEmpty() && !libraryItemFinder())
        return FPendingLibName;
    // May resolve the pending name now; resolving changes state, hence the const_cast.
    if (TKivLibComponent *item = self->LibraryItem())
        return item->LibCompName();
    return FUnresolvedLibName;
}

void TKivObject::SetLibCompName(const QString &Value)
{
    FUnresolvedLibName.clear();
    // An empty name unlinks at once. A non-empty name is only stored and resolved on the first
    // LibraryItem call, so streaming can set it before any library is open.
    if (Value.isEmpty()) {
        FPendingLibName.clear();
        LinkLibraryItem(nullptr);
        return;
    }
    FPendingLibName = Value;
}

TComponent *TKivObject::Scripter()
{
    if (!FScripter) {
        // The scripter class is looked up by name at run time; null when it is unregistered or not
        // a component.
        const QMetaObject *cls = GetClass(QStringLiteral("TKivScripter"));
        if (!cls || !ClassInheritsFrom(cls, &TComponent::staticMetaObject))
            return nullptr;
        // Owned by the control when there is one.
        TComponent *host = CreateComponent(cls, FControl ? FControl.data() : nullptr);
        host->SetSubComponent(true);
        FScripter = host;
    }
    return FScripter;
}

TComponent *TKivObject::StreamedScripter()
{
    // While this object or its control is being read, a scripter is created so streamed properties
    // have a target; otherwise only an existing one is returned.
    const bool reading = ComponentState().testFlag(csReading)
                      || (FControl && FControl->ComponentState().testFlag(csReading));
    return reading ? Scripter() : FScripter.data();
}

bool TKivObject::IsScripterStored() const
{
    if (!FScripter)
        return false;
    const auto *host = dynamic_cast<const IKivScriptHost *>(FScripter.data());
    // Stored when a scripter exists and either lacks the script host interface or holds a script.
    return !host || !host->IsScriptEmpty();
}

// Made when first asked for: few controls carry properties of their own.
TKivProperties *TKivObject::Props() const
{
    if (!FProps) {
        // FProps can be created in this const method because only the pointer is filled in; the
        // object is both collection owner and QObject parent.
        FProps = new TKivProperties(const_cast<TKivObject *>(this));
        FProps->setParent(const_cast<TKivObject *>(this));
    }
    return FProps;
}

void TKivObject::SetProps(TKivProperties *Value)
{
    // Copies the contents into this object's own collection; the pointer itself is never taken
    // over.
    if (Value != FProps)
        Props()->Assign(Value);
}

TKivLibComponent *TKivObject::LibraryItem()
{
    if (!FPendingLibName.isEmpty()) {
        const QString name = FPendingLibName;
        // Cleared before the lookup, so a failed lookup is neither repeated nor reported twice.
        FPendingLibName.clear();
        const QString className = FControl ? FControl->ClassName() : QString();
        TKivLibComponent *item = FindLibraryItemFor(className, name);
        if (!item) {
            FUnresolvedLibName = name;
            // For "Name#7" only "Name" appears in the error message.
            const QString namePart = name.section(QLatin1Char('#'), 0, 0);
            ReportError(FControl ? static_cast<QObject *>(FControl.data()) : this,
                        QStringLiteral("Vorlage \"%1\" nicht gefunden!").arg(namePart));
        }
        // A null result also removes any previous link.
        LinkLibraryItem(item);
    }
    return FLibItem;
}

int TKivObject::copyProtectedProperties()
{
    if (!FLibItem || !FControl)
        return 0;
    TKivProtectedList list;
    FLibItem->ProtectedList(list, true);
    int copied = 0;
    for (const TKivProtectedProp &p : list) {
        // Entries without a source, or whose source is the control itself, are skipped and not
        // counted.
        if (p.Source && p.Source != FControl) {
            CopyProperty(p.Source, FControl, p.Name);
            ++copied;
        }
    }
    return copied;
}

void TKivObject::LinkLibraryItem(TKivLibComponent *Item)
{
    if (Item == FLibItem)
        return;
    if (FLibItem)
        FLibItem->RemoveFreeNotification(this);
    FLibItem = Item;
    if (!FLibItem)
        return;
    FUnresolvedLibName.clear();
    FLibItem->FreeNotification(this);
    const int count = FLibItem->ChangeCount();
    FLibChangeCount = count;
    if (copyProtectedProperties() > 0)
        FLibChangeCount = count - 1; // the next check copies again (after the item is complete)
    // Repaints the control so the copied values show.
    InvalidateControl(FControl);
}

void TKivObject::UpdateFromLibrary()
{
    TKivLibComponent *item = LibraryItem();
    if (!item)
        return;
    const int count = item->ChangeCount();
    // Nothing changed on the item since the last copy.
    if (count == FLibChangeCount)
        return;
    kiv::LogLine(kiv::llLibraryPaint, this, QStringLiteral("UpdateChanges"));
    copyProtectedProperties();
    FLibChangeCount = count;
}

void TKivObject::SetLibInstance(TComponent *Instance, bool Owned)
{
    // The old instance is released only when a different one arrives; setting the same instance
    // again only updates the ownership flag.
    if (FLibInstance && FLibInstance != Instance) {
        TComponent *old = FLibInstance;
        FLibInstance = nullptr;
        old->RemoveFreeNotification(this);
        if (FOwnsLibInstance)
            delete old;
    }
    FLibInstance = Instance;
    // A null instance is never owned.
    FOwnsLibInstance = Instance && Owned;
    if (Instance)
        Instance->FreeNotification(this);
}

void TKivObject::Assign(TPersistent *Source)
{
    auto *src = qobject_cast<TKivObject *>(Source);
    if (!src) {
        TComponent::Assign(Source);
        return;
    }
    FLocked = src->FLocked;
    FVisibleMode = src->FVisibleMode;
    // Props is touched only when either side has properties, so no empty collections are created.
    if (src->FProps || FProps)
        Props()->Assign(src->Props());
    // A linked source hands over its item directly. Otherwise its pending or unresolved name is
    // copied, so an unlinked copy still keeps the name.
    if (src->FLibItem)
        LinkLibraryItem(src->FLibItem);
    else
        SetLibCompName(src->FPendingLibName.isEmpty() ? src->FUnresolvedLibName : src->FPendingLibName);
    // Copied only when the source's scripter has something worth storing.
    if (src->FScripter && src->IsScripterStored()) {
        if (auto *host = qobject_cast<TPersistent *>(Scripter()))
            host->Assign(src->FScripter);
    }
}

void TKivObject::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FLibItem)
        FLibItem = nullptr;
    if (AComponent == FLibInstance) {
        FLibInstance = nullptr;
        // Ownership is dropped because the instance is already being destroyed.
        FOwnsLibInstance = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Operations

TKivObject *KivObjectOf(const QObject *Object)
{
    // Only objects that implement IKivObjectHolder have a tutorial object.
    if (auto *holder = Supports<IKivObjectHolder>(Object))
        return holder->GetKivObject();
    return nullptr;
}

bool IsVisibleModeInPlayMode(TKivVisibleMode VisibleMode, TKivPlayMode PlayMode)
{
    // For example, tvmExercise shows in tpmExercise only, while tvmAll shows in every mode except
    // tpmDefault.
    switch (PlayMode) {
    case tpmNormal:
    case tpmPresentation:
        return VisibleMode == tvmAll || VisibleMode == tvmNormalPresentation;
    case tpmExercise:
        return VisibleMode == tvmAll || VisibleMode == tvmExerciseSolution || VisibleMode == tvmExercise;
    case tpmSolution:
        return VisibleMode == tvmAll || VisibleMode == tvmExerciseSolution || VisibleMode == tvmSolution;
    case tpmDefault:
        break;
    }
    return false;
}

bool IsVisibleInMode(const QObject *Control, TKivPlayMode PlayMode)
{
    const TKivObject *obj = KivObjectOf(Control);
    return obj && IsVisibleModeInPlayMode(obj->VisibleMode(), PlayMode);
}

bool AudioModesMatch(TKivAudioMode Mode, TKivAudioMode ProjectMode)
{
    // tamAudioText on either side matches any mode.
    return Mode == ProjectMode || Mode == tamAudioText || ProjectMode == tamAudioText;
}

bool AudioModeMatches(TKivAudioMode Mode)
{
    const auto &source = projectAudioModeSource();
    return AudioModesMatch(Mode, source ? source() : tamAudioText);
}

void SetProjectAudioModeSource(std::function<TKivAudioMode()> Source)
{
    projectAudioModeSource() = std::move(Source);
}

TKivLibComponent *LibraryItemOf(const QObject *Control)
{
    TKivObject *obj = KivObjectOf(Control);
    return obj ? obj->LibraryItem() : nullptr;
}

void UpdateFromLibrary(const QObject *Control)
{
    if (TKivObject *obj = KivObjectOf(Control))
        obj->UpdateFromLibrary();
}

bool IsProtected(const QObject *Control, const QString &PropName)
{
    TKivLibComponent *item = LibraryItemOf(Control);
    return item && item->IsProtected(PropName, true);
}

void CollectProps(TKivObject *Obj, QList<TKivProperty *> &List, TKivPropTypes Types, int ID, bool FollowLibrary)
{
    // MaxChainDepth bounds the walk, so a cycle of library links still ends.
    for (int depth = 0; Obj && depth < MaxChainDepth; ++depth) {
        TKivProperties *props = Obj->Props();
        for (int i = 0; i < props->Count(); ++i) {
            TKivProperty *p = props->Items(i);
            if (Types.Contains(p->PropType()) && (ID == -1 || p->PropID() == ID))
                List.append(p);
        }
        if (!FollowLibrary)
            return;
        TKivLibComponent *item = Obj->LibraryItem();
        // Continues with the tutorial object of the item's component. A control's own properties
        // come before its item's, so FindPropByID prefers them.
        Obj = item ? KivObjectOf(item->GetComponent()) : nullptr;
    }
}

TKivProperty *FindPropByID(TKivObject *Obj, int ID, TKivPropTypes Types, bool FollowLibrary)
{
    QList<TKivProperty *> list;
    CollectProps(Obj, list, Types, ID, FollowLibrary);
    return list.isEmpty() ? nullptr : list.first();
}

TKivProperty *FindPropByName(TKivObject *Obj, TKivPropTypes Types, const QString &Name,
                             const QMetaObject *LinkClass, bool FollowLibrary)
{
    QList<TKivProperty *> list;
    CollectProps(Obj, list, Types, -1, FollowLibrary);
    for (TKivProperty *p : list) {
        // An empty name matches any property; otherwise names are compared ignoring case.
        if (!Name.isEmpty() && p->Name().compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        // With a LinkClass, only properties linked to a component of that class match.
        if (LinkClass && !(p->LinkComp() && p->LinkComp()->metaObject()->inherits(LinkClass)))
            continue;
        return p;
    }
    return nullptr;
}

void SetPropertyText(TComponent *Component, const QString &Path, const QString &Text)
{
    // A path starting with ";" is ignored.
    if (!Component || Path.startsWith(QLatin1Char(';')))
        return;
    const QString text = Text.trimmed();
    TComponent *target = Component;
    QString propName = Path.trimmed();
    const qsizetype dot = propName.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // "Panel1.Color" sets Color on the component Panel1 found through Component; without a dot
        // the property belongs to Component itself.
        target = Component->FindComponent(propName.left(dot));
        propName = propName.mid(dot + 1);
    }
    if (!target)
        return;
    const TPropInfo *info = GetPropInfo(target, propName);
    // Read-only properties pass only for class kinds, whose object may be edited in place.
    if (!info || (!info->Writable && info->Kind != tkClass))
        return;
    try {
        switch (info->Kind) {
        case tkEnumeration:
            if (info->IsBoolean) {
                SetOrdProp(target, info, kiv::TextToBool(text) ? 1 : 0);
            } else if (const qint64 v = GetEnumValue(info, text); v >= 0) {
                SetOrdProp(target, info, v);
            }
            return;
        case tkClass: {
            QObject *value = GetObjectProp(target, info);
            if (value && value->inherits("TFormatText")) {
                if (const TPropInfo *textInfo = GetPropInfo(value, u"Text"))
                    SetStrProp(value, textInfo, kiv::Unescape(text));
                return;
            }
            if (info->Writable)
                SetObjectProp(target, info, Component->FindComponent(text));
            return;
        }
        default:
            SetPropText(target, info, text);
            return;
        }
    } catch (const Exception &) {
        // A text that does not fit the property leaves it as it was.
    }
}

void CopyProperty(QObject *Source, QObject *Target, const QString &PropName)
{
    if (!Source || !Target || Source == Target)
        return;
    const TPropInfo *src = GetPropInfo(Source, PropName);
    const TPropInfo *dst = GetPropInfo(Target, PropName);
    if (!src || !dst)
        return;
    if (src->Kind == tkClass && dst->Kind == tkClass) {
        QObject *value = GetObjectProp(Source, src);
        QObject *current = GetObjectProp(Target, dst);
        auto *from = qobject_cast<TPersistent *>(value);
        auto *to = qobject_cast<TPersistent *>(current);
        // Persistent objects that are not components are assigned content to content; other
        // objects are set as references when the property is writable.
        if (from && to && !qobject_cast<TComponent *>(value)) {
            to->Assign(from);
            return;
        }
        if (dst->Writable)
            SetObjectProp(Target, dst, value);
        return;
    }
    if (!dst->Writable)
        return;
    kiv::CopyPropValue(Source, src, Target, dst);
}

void CopyAllProperties(QObject *Source, QObject *Target)
{
    if (!Source || !Target)
        return;
    // Each property is copied by name; properties the target lacks are skipped in CopyProperty.
    for (const TPropInfo *info : GetPropList(Source->metaObject()))
        CopyProperty(Source, Target, info->Name);
}

namespace {

bool isSimpleKind(TTypeKind kind)
{
    // Value kinds that CopyProperty can copy without touching any object.
    switch (kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkSet:
    case tkVariant:
    case tkInt64:
        return true;
    default:
        return false;
    }
}

// Sub-objects that ApplyLibraryComponent takes over: objects that are no components (or are
// sub-components), except the tutorial object, string lists and actions.
bool isCopyableObject(const QObject *Instance, const TPropInfo *Info)
{
    const QObject *value = GetObjectProp(Instance, Info);
    if (!value)
        return false;
    auto *component = qobject_cast<const TComponent *>(value);
    // A component counts only as a sub-component; a non-component counts only when the property is
    // no component reference.
    if (component ? !component->ComponentStyle().testFlag(csSubComponent) : Info->IsComponentRef())
        return false;
    return !qobject_cast<const TKivObject *>(value) && !qobject_cast<const TStrings *>(value)
        && !value->inherits("TKivAction");
}

} // namespace

void ApplyLibraryComponent(TComponent *Control, TComponent *Source, bool KeepLocalChanges)
{
    if (!Control || !Source)
        return;
    // Position, names, caption, script and the links are never overwritten.
    static const QStringList keptAlways = {
        QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Name"), QStringLiteral("KivName"),
        QStringLiteral("Caption"), QStringLiteral("KivScript"), QStringLiteral("KivObject"),
        QStringLiteral("LibComponent"), QStringLiteral("BackPicture")};
    QStringList excluded = keptAlways;
    if (KeepLocalChanges)
        excluded << QStringLiteral("Width") << QStringLiteral("Height");

    // What the control looks like unchanged: its library item's component, or a fresh instance.
    TComponent *reference = nullptr;
    std::unique_ptr<TComponent> freshInstance;
    if (KeepLocalChanges) {
        if (TKivLibComponent *item = LibraryItemOf(Control))
            reference = item->GetComponent();
        // A fresh instance is made only for registered classes and is freed by the unique_ptr when
        // the function returns.
        if (!reference && IsClassRegistered(Control->metaObject())) {
            freshInstance.reset(CreateComponent(Control->metaObject(), nullptr));
            reference = freshInstance.get();
        }
    }
    try {
        for (const TPropInfo *info : GetPropList(Control->metaObject())) {
            if (excluded.contains(info->Name, Qt::CaseInsensitive))
                continue;
            if (!isSimpleKind(info->Kind)
                && !(info->Kind == tkClass && isCopyableObject(Control, info)))
                continue;
            if (KeepLocalChanges) {
                const TPropInfo *refInfo = reference ? GetPropInfo(reference, info->Name) : nullptr;
                // A property is copied only while the control still holds the reference's value,
                // that is, while it is unchanged locally. Without a reference nothing is copied.
                if (!refInfo || !kiv::SamePropValues(Control, info, reference, refInfo))
                    continue;
            }
            CopyProperty(Source, Control, info->Name);
        }
    } catch (const Exception &) {
        // One property that cannot be copied ends the walk; what was copied stays.
    }
}

TComponent *TopHost(TComponent *Control)
{
    // Follows HostControl upward, at most MaxChainDepth steps, and returns the last control
    // reached.
    for (int depth = 0; Control && depth < MaxChainDepth; ++depth) {
        TKivObject *obj = KivObjectOf(Control);
        if (!obj || !obj->HostControl())
            break;
        Control = obj->HostControl();
    }
    return Control;
}

void SetLibraryItemFinder(TLibraryItemFinder Finder)
{
    libraryItemFinder() = std::move(Finder);
}

TKivLibComponent *FindLibraryItemFor(const QString &ClassName, const QString &LibName)
{
    const auto &finder = libraryItemFinder();
    return finder ? finder(ClassName, LibName) : nullptr;
}

void InvalidateControl(TComponent *Control)
{
    // Components that are no TControl are left alone.
    if (auto *control = qobject_cast<TControl *>(Control))
        control->Invalidate();
}

KIV_REGISTER_CLASSES(TKivObject, TKivProperty)

#include "moc_KivObjects.cpp"
