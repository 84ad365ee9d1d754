#pragma once
// Actions: what a button, an edit text or another control does. An action names a target
// component, the number of an action in the target's table (IKivActionTarget) and a parameter
// object of the class that action needs. Each target class keeps its own table; the page's and
// the frame's tables live with the pages (pages/KivContainer, pages/KivFrame).
//
// Stream order of an action: Component, ActionID, APClassName, ActionParams. Reading
// APClassName creates the parameter object of that class, so its sub-properties that follow
// land in an object of the right class.
#include "objects/KivObjects.h"

#include <QPointer>
#include <functional>

#include "vcl/Controls.h"

namespace KivActionTypes {
Q_NAMESPACE

enum TKivPageKeySearch { pksBeginning, pksForward, pksBackward, pksLevel };
Q_ENUM_NS(TKivPageKeySearch)

enum TKivPageKeyLevels { pklAll, pklSame, pklSameLower, pklSameHigher, pklTree, pklAU, pklBlock, pklBlock2 };
Q_ENUM_NS(TKivPageKeyLevels)

// The third value is spelled "fpgNext" in files and scripts.
enum TKivFrameNavPage { fgpFirst, fgpPrev, fpgNext, fgpLast, fgpRepeat };
Q_ENUM_NS(TKivFrameNavPage)

enum TKivHtmlViewerNav { thnBackward, thnForward, thnReload };
Q_ENUM_NS(TKivHtmlViewerNav)

enum TKivExpertNavPage {
    tnpStart,
    tnpFirst,
    tnpPrev,
    tnpNext,
    tnpNextWithAnalyse,
    tnpNextWithFeedback,
    tnpLast,
    tnpRepeat,
    tnpReset,
};
Q_ENUM_NS(TKivExpertNavPage)

} // namespace KivActionTypes

using KivActionTypes::TKivExpertNavPage;
using KivActionTypes::TKivFrameNavPage;
using KivActionTypes::TKivHtmlViewerNav;
using KivActionTypes::TKivPageKeyLevels;
using KivActionTypes::TKivPageKeySearch;
using enum KivActionTypes::TKivPageKeySearch;
using enum KivActionTypes::TKivPageKeyLevels;
using enum KivActionTypes::TKivFrameNavPage;
using enum KivActionTypes::TKivHtmlViewerNav;
using enum KivActionTypes::TKivExpertNavPage;

// The text of the error raised when an action's parameter object does not fit the action.
inline const char *const ActionParamsMismatchText = "Aktionsparameter stimmen nicht!";

// ---------------------------------------------------------------------------------------------
// Base of every parameter class. Its owner (the action's target component) is what it reports
// as owner for name paths in streams.
class TKivActionParams : public TPersistent
{
    Q_OBJECT
public:
    explicit TKivActionParams(QObject *parent = nullptr);

    TComponent *OwnerComponent() const { return FOwner; }
    void SetOwnerComponent(TComponent *Owner) { FOwner = Owner; }
    TPersistent *GetOwner() const override { return FOwner; }

    // A new parameter object of a registered parameter class with Owner as its owner.
    static TKivActionParams *Create(TPersistentClass Class, TComponent *Owner);

    // From a parameter object of the same class: every published property.
    void Assign(TPersistent *Source) override;

private:
    QPointer<TComponent> FOwner;
};

class TKivPage_GotoPage_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(QString PageLink READ PageLink WRITE SetPageLink)
public:
    explicit TKivPage_GotoPage_Params(QObject *parent = nullptr) : TKivActionParams(parent) {}
    // A page name, or "PID:" and a page ID.
    QString PageLink() const { return FPageLink; }
    void SetPageLink(const QString &Value) { FPageLink = Value; }

private:
    QString FPageLink;
};

class TKivPage_GotoPageKey_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(QString PageKey READ PageKey WRITE SetPageKey)
    Q_PROPERTY(KivActionTypes::TKivPageKeySearch SearchModel READ SearchModel WRITE SetSearchModel)
    Q_PROPERTY(KivActionTypes::TKivPageKeyLevels Levels READ Levels WRITE SetLevels)
public:
    explicit TKivPage_GotoPageKey_Params(QObject *parent = nullptr) : TKivActionParams(parent) {}
    QString PageKey() const { return FPageKey; }
    void SetPageKey(const QString &Value) { FPageKey = Value; }
    TKivPageKeySearch SearchModel() const { return FSearchModel; }
    void SetSearchModel(TKivPageKeySearch Value) { FSearchModel = Value; }
    TKivPageKeyLevels Levels() const { return FLevels; }
    void SetLevels(TKivPageKeyLevels Value) { FLevels = Value; }

private:
    QString FPageKey;
    TKivPageKeySearch FSearchModel = pksBeginning;
    TKivPageKeyLevels FLevels = pklAll;
};

// A control of the page; the reference is dropped when the control is destroyed.
class TKivPage_Control_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(TControl *Control READ Control WRITE SetControl)
public:
    explicit TKivPage_Control_Params(QObject *parent = nullptr);
    ~TKivPage_Control_Params() override;
    TControl *Control() const;
    void SetControl(TControl *Value);

private:
    static void controlFreed(void *Self, TComponent *Component);
    TComponent *FControl = nullptr;
};

class TKivFrame_NavPage_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(KivActionTypes::TKivFrameNavPage NavPage READ NavPage WRITE SetNavPage)
    Q_PROPERTY(KivTypes::TKivPlayMode PlayMode READ PlayMode WRITE SetPlayMode)
public:
    explicit TKivFrame_NavPage_Params(QObject *parent = nullptr) : TKivActionParams(parent) {}
    TKivFrameNavPage NavPage() const { return FNavPage; }
    void SetNavPage(TKivFrameNavPage Value) { FNavPage = Value; }
    // tpmDefault keeps the frame's play mode.
    TKivPlayMode PlayMode() const { return FPlayMode; }
    void SetPlayMode(TKivPlayMode Value) { FPlayMode = Value; }

private:
    TKivFrameNavPage FNavPage = fgpFirst;
    TKivPlayMode FPlayMode = tpmDefault;
};

class TKivFrame_NavNextPage_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(QString PageLink READ PageLink WRITE SetPageLink)
public:
    explicit TKivFrame_NavNextPage_Params(QObject *parent = nullptr) : TKivActionParams(parent) {}
    QString PageLink() const { return FPageLink; }
    void SetPageLink(const QString &Value) { FPageLink = Value; }

private:
    QString FPageLink;
};

class TKivFrame_NavNextPageKey_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(QString PageKey READ PageKey WRITE SetPageKey)
    Q_PROPERTY(KivActionTypes::TKivPageKeySearch SearchModel READ SearchModel WRITE SetSearchModel)
    Q_PROPERTY(KivActionTypes::TKivPageKeyLevels Levels READ Levels WRITE SetLevels)
public:
    explicit TKivFrame_NavNextPageKey_Params(QObject *parent = nullptr) : TKivActionParams(parent) {}
    QString PageKey() const { return FPageKey; }
    void SetPageKey(const QString &Value) { FPageKey = Value; }
    TKivPageKeySearch SearchModel() const { return FSearchModel; }
    void SetSearchModel(TKivPageKeySearch Value) { FSearchModel = Value; }
    TKivPageKeyLevels Levels() const { return FLevels; }
    void SetLevels(TKivPageKeyLevels Value) { FLevels = Value; }

private:
    QString FPageKey;
    TKivPageKeySearch FSearchModel = pksBeginning;
    TKivPageKeyLevels FLevels = pklAll;
};

class TKivHtmlViewer_Nav_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(KivActionTypes::TKivHtmlViewerNav Nav READ Nav WRITE SetNav)
public:
    explicit TKivHtmlViewer_Nav_Params(QObject *parent = nullptr) : TKivActionParams(parent) {}
    TKivHtmlViewerNav Nav() const { return FNav; }
    void SetNav(TKivHtmlViewerNav Value) { FNav = Value; }

private:
    TKivHtmlViewerNav FNav = thnBackward;
};

class TKivExpert_NavPage_Params : public TKivActionParams
{
    Q_OBJECT
    Q_PROPERTY(KivActionTypes::TKivExpertNavPage NavPage READ NavPage WRITE SetNavPage)
public:
    explicit TKivExpert_NavPage_Params(QObject *parent = nullptr) : TKivActionParams(parent) {}
    TKivExpertNavPage NavPage() const { return FNavPage; }
    void SetNavPage(TKivExpertNavPage Value) { FNavPage = Value; }

private:
    TKivExpertNavPage FNavPage = tnpStart;
};

// ---------------------------------------------------------------------------------------------
class TKivAction : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(TComponent *Component READ Component WRITE SetComponent)
    Q_PROPERTY(int ActionID READ ActionID WRITE SetActionID)
    Q_PROPERTY(QString APClassName READ APClassName WRITE SetAPClassName)
    Q_PROPERTY(TKivActionParams *ActionParams READ ActionParams WRITE SetActionParams)
public:
    // Parent: the control that uses the action (the owner of the action).
    explicit TKivAction(QObject *parent = nullptr);
    ~TKivAction() override;

    // The target; watched, so that freeing it empties the action.
    TComponent *Component() const { return FComponent; }
    void SetComponent(TComponent *Value);
    int ActionID() const { return FActionID; }
    void SetActionID(int Value) { FActionID = Value; }
    // Class name of the parameter object, empty without one. Writing it replaces the parameter
    // object by a new one of the class registered under that name (EClassNotFound when there is
    // none; an empty name leaves no object).
    QString APClassName() const;
    void SetAPClassName(const QString &Value);
    TKivActionParams *ActionParams() const { return FParams; }
    // Copies Value into the own parameter object (made of Value's class when it differs).
    void SetActionParams(TKivActionParams *Value);
    // Replaces the parameter object by a new one of Class (none for null).
    void SetParamsClass(TPersistentClass Class);

    // The control the action belongs to.
    TComponent *OwnerControl() const;

    bool IsEmpty() const { return FComponent == nullptr; }
    // Carries the action out: the target's answer (false without a target or when the target
    // takes no actions). Raises "Aktionsparameter stimmen nicht!" when the parameter object
    // does not fit the action.
    bool Execute();
    // The same question in test-only mode; nothing changes.
    bool CanExecute();

    // From another action: the target mapped into this action's page (see the .cpp), the
    // action id, and a copy of the parameters.
    void Assign(TPersistent *Source) override;
    TPersistent *GetOwner() const override;

private:
    bool dispatch(bool TestOnly);
    void dropComponent();
    static void componentFreed(void *Self, TComponent *Component);

    TComponent *FComponent = nullptr;
    int FActionID = 0;
    TKivActionParams *FParams = nullptr;
};

// The page a component lies on, for mapping action targets between copies. The pages layer
// installs the lookup (enclosing-container rule); without it every component counts as lying
// on no page.
using TKivPageResolver = std::function<TComponent *(TComponent *Component)>;
void SetActionPageResolver(TKivPageResolver Resolver);
TComponent *ActionPageOf(TComponent *Component);

// The component of DestPage that stands where Target stands relative to SourcePage: Target
// itself when both pages are the same, DestPage when Target is SourcePage, otherwise the
// component with the same owner/name path below DestPage (null when there is none).
TComponent *MapActionTarget(TComponent *Target, TComponent *SourcePage, TComponent *DestPage);
