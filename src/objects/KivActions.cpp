/*
 * Carries actions that bind a target component, an action ID and an optional parameters object.
 * Execute and CanExecute hand these to the target through IKivActionTarget. Actions and control
 * parameters watch the components they name and drop the reference when a component is freed; an
 * action also deletes its parameters then. Assign copies an action between pages by finding the
 * target again in the destination page, through its owner-name path and the page resolver
 * installed with SetActionPageResolver.
 */
#include "KivActions.h"

#include "objects/TopObjects.h"
#include "vcl/Controls.h"
#include "vcl/RTLConsts.h"
#include "vcl/SysUtils.h"

#include <QStringList>

KIV_REGISTER_CLASSES(TKivPage_GotoPage_Params, TKivPage_GotoPageKey_Params, TKivPage_Control_Params,
                     TKivFrame_NavPage_Params, TKivFrame_NavNextPage_Params,
                     TKivFrame_NavNextPageKey_Params, TKivHtmlViewer_Nav_Params, TKivExpert_NavPage_Params)

// ---------------------------------------------------------------------------------------------
TKivActionParams::TKivActionParams(QObject *parent) : TPersistent(parent) {}

TKivActionParams *TKivActionParams::Create(TPersistentClass Class, TComponent *Owner)
{
    // A null class gives no parameters. A class outside the TKivActionParams family throws
    // EClassNotFound.
    if (!Class)
        return nullptr;
    if (!ClassInheritsFrom(Class, &TKivActionParams::staticMetaObject))
        throw EClassNotFound(RTLConsts::SClassNotFound().arg(ClassNameOf(Class)));
    auto *params = static_cast<TKivActionParams *>(CreateInstance(Class, nullptr));
    params->SetOwnerComponent(Owner);
    return params;
}

void TKivActionParams::Assign(TPersistent *Source)
{
    // Properties are copied only when both are of exactly the same class; anything else goes to
    // the base Assign.
    if (Source && Source->metaObject() == metaObject()) {
        CopyAllProperties(Source, this);
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
TKivPage_Control_Params::TKivPage_Control_Params(QObject *parent) : TKivActionParams(parent) {}

TKivPage_Control_Params::~TKivPage_Control_Params()
{
    // Unwatches the control so that no freed-callback reaches this object after it is destroyed.
    SetControl(nullptr);
}

TControl *TKivPage_Control_Params::Control() const
{
    return qobject_cast<TControl *>(FControl);
}

void TKivPage_Control_Params::SetControl(TControl *Value)
{
    if (FControl == Value)
        return;
    if (FControl)
        UnwatchComponent(FControl, &TKivPage_Control_Params::controlFreed, this);
    FControl = Value;
    if (FControl)
        WatchComponent(FControl, &TKivPage_Control_Params::controlFreed, this);
}

void TKivPage_Control_Params::controlFreed(void *Self, TComponent *Component)
{
    auto *self = static_cast<TKivPage_Control_Params *>(Self);
    // The callback is static and gets the parameters object as Self; it only clears the field when
    // the freed component is the one it holds.
    if (self->FControl == Component)
        self->FControl = nullptr;
}

// ---------------------------------------------------------------------------------------------
namespace {

TKivPageResolver &pageResolver()
{
    // Empty until SetActionPageResolver is called; ActionPageOf returns null while it is empty.
    static TKivPageResolver resolver;
    return resolver;
}

// Names from Target up its owner chain to (not including) Page, outermost first; empty when
// Page is not among Target's owners.
QStringList namePathBelow(TComponent *Target, TComponent *Page)
{
    QStringList names;
    // Example: Edit1 owned by Panel1 owned by Page gives ["Panel1","Edit1"]. An unnamed component
    // on the way gives an empty list, so no partial path is ever looked up.
    for (TComponent *c = Target; c; c = c->Owner()) {
        if (c == Page)
            return names;
        if (c->Name().isEmpty())
            return {};
        names.prepend(c->Name());
    }
    return {};
}

} // namespace

void SetActionPageResolver(TKivPageResolver Resolver)
{
    pageResolver() = std::move(Resolver);
}

TComponent *ActionPageOf(TComponent *Component)
{
    if (!Component || !pageResolver())
        return nullptr;
    return pageResolver()(Component);
}

TComponent *MapActionTarget(TComponent *Target, TComponent *SourcePage, TComponent *DestPage)
{
    if (!Target)
        return nullptr;
    // This also covers both pages being null: the target is kept as it is.
    if (SourcePage == DestPage)
        return Target;
    if (Target == SourcePage)
        return DestPage;
    if (!DestPage)
        return nullptr;
    const QStringList path = namePathBelow(Target, SourcePage);
    if (path.isEmpty())
        return nullptr;
    // Example: the path "Panel1.Edit1" is looked up under DestPage; a target outside the source
    // page maps to null.
    return FindNestedComponent(DestPage, path.join(QLatin1Char('.')));
}

// ---------------------------------------------------------------------------------------------
TKivAction::TKivAction(QObject *parent) : TPersistent(parent) {}

TKivAction::~TKivAction()
{
    // Unwatching happens before the parameters are deleted, so no callback touches them
    // afterwards.
    SetComponent(nullptr);
    delete FParams;
}

void TKivAction::SetComponent(TComponent *Value)
{
    if (FComponent == Value)
        return;
    if (FComponent)
        UnwatchComponent(FComponent, &TKivAction::componentFreed, this);
    FComponent = Value;
    if (FComponent)
        WatchComponent(FComponent, &TKivAction::componentFreed, this);
    if (FParams)
        FParams->SetOwnerComponent(FComponent);
}

void TKivAction::componentFreed(void *Self, TComponent *Component)
{
    auto *self = static_cast<TKivAction *>(Self);
    if (self->FComponent == Component)
        self->dropComponent();
}

void TKivAction::dropComponent()
{
    // The target is going away: its parameters (which may name its controls) go with it.
    FComponent = nullptr;
    delete FParams;
    FParams = nullptr;
}

QString TKivAction::APClassName() const
{
    return FParams ? FParams->ClassName() : QString();
}

void TKivAction::SetAPClassName(const QString &Value)
{
    SetParamsClass(Value.isEmpty() ? nullptr : FindClass(Value));
}

void TKivAction::SetParamsClass(TPersistentClass Class)
{
    // The new parameters are made before the old ones are deleted, so if Create throws the action
    // keeps its old parameters.
    TKivActionParams *params = TKivActionParams::Create(Class, FComponent);
    delete FParams;
    FParams = params;
}

void TKivAction::SetActionParams(TKivActionParams *Value)
{
    if (Value == FParams)
        return;
    if (!Value) {
        SetParamsClass(nullptr);
        return;
    }
    // The existing object is kept when its class matches, and only its values are copied.
    if (!FParams || FParams->metaObject() != Value->metaObject())
        SetParamsClass(Value->metaObject());
    FParams->Assign(Value);
}

TComponent *TKivAction::OwnerControl() const
{
    return qobject_cast<TComponent *>(parent());
}

TPersistent *TKivAction::GetOwner() const
{
    return qobject_cast<TPersistent *>(parent());
}

bool TKivAction::Execute()
{
    return dispatch(false);
}

bool TKivAction::CanExecute()
{
    return dispatch(true);
}

bool TKivAction::dispatch(bool TestOnly)
{
    if (!FComponent)
        return false;
    auto *target = Supports<IKivActionTarget>(FComponent);
    if (!target)
        return false;
    // When the target names a parameters class for this action, the parameters must be of exactly
    // that class, else an exception is thrown; with no named class, whatever FParams holds (even
    // null) is passed on.
    if (TPersistentClass needed = target->GetActionParamsClass(FActionID)) {
        if (!FParams || FParams->metaObject() != needed)
            throw Exception(QString::fromLatin1(ActionParamsMismatchText));
    }
    return target->ExecuteAction(FActionID, FParams, TestOnly);
}

void TKivAction::Assign(TPersistent *Source)
{
    auto *source = qobject_cast<TKivAction *>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    TComponent *sourcePage = ActionPageOf(source->OwnerControl());
    TComponent *destPage = ActionPageOf(OwnerControl());
    // The target is mapped before the parameters are made, because SetParamsClass gives them the
    // current target as owner. An unmappable target leaves the action with none.
    SetComponent(MapActionTarget(source->FComponent, sourcePage, destPage));
    FActionID = source->FActionID;
    SetParamsClass(source->FParams ? source->FParams->metaObject() : nullptr);
    if (FParams)
        CopyAllProperties(source->FParams, FParams);
}
