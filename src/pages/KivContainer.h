#pragma once
// Pages and windows: the borderless form-like containers that hold a tutorial's controls, a back
// picture, navigation settings and the page events. Tree pages sit in the data of the page
// tree's nodes and are never shown; the frame (KivFrame.h) shows fresh copies of them (page
// instances) and plays their step sequence. A window (TKivWindow) is a page the frame opens as
// a window of its own or inside the shown page.
//
// A page tells all its controls about its life cycle with the PAGE_NOTIFY message (codes
// below), sent synchronously through BroadcastControlMessage.
#include "controls/TopPicture.h"
#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "objects/KivStoredPage.h"
#include "objects/TopObjects.h"
#include "common/ComponentTools.h"
#include "vcl/Forms.h"

#include <QPointer>
#include <QSize>
#include <functional>

class TTreeNode;
class TTreeNodes;
class TKivFrame;
class TKivPage;
class TKivWindow;

namespace KivPageTypes {
Q_NAMESPACE

enum TKivPageType { ptPage, ptBlock, ptAU };
Q_ENUM_NS(TKivPageType)

enum TKivPageAutoNext { anDefault, anDisabled, anEnabled };
Q_ENUM_NS(TKivPageAutoNext)

enum TKivPageOption : unsigned { poDefaultSize = 1u << 0 };
Q_ENUM_NS(TKivPageOption)
Q_DECLARE_FLAGS(TKivPageOptions, TKivPageOption)
Q_FLAG_NS(TKivPageOptions)

enum TKivWindow_Style : unsigned { wsWinFrame = 1u << 0, wsSizeable = 1u << 1, wsMoveable = 1u << 2 };
Q_ENUM_NS(TKivWindow_Style)
Q_DECLARE_FLAGS(TKivWindow_Styles, TKivWindow_Style)
Q_FLAG_NS(TKivWindow_Styles)

enum TKivWindow_Parent { wpPage, wpScreen, wpScreenOnTop };
Q_ENUM_NS(TKivWindow_Parent)

} // namespace KivPageTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(KivPageTypes::TKivPageOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(KivPageTypes::TKivWindow_Styles)

using KivPageTypes::TKivPageAutoNext;
using KivPageTypes::TKivPageOption;
using KivPageTypes::TKivPageOptions;
using KivPageTypes::TKivPageType;
using KivPageTypes::TKivWindow_Parent;
using KivPageTypes::TKivWindow_Style;
using KivPageTypes::TKivWindow_Styles;
using enum KivPageTypes::TKivPageType;
using enum KivPageTypes::TKivPageAutoNext;
using enum KivPageTypes::TKivPageOption;
using enum KivPageTypes::TKivWindow_Style;
using enum KivPageTypes::TKivWindow_Parent;

// The page's private messages: the deferred showing step and the first paint.
inline constexpr unsigned KM_PAGE_SHOWING = 0x403;
inline constexpr unsigned KM_PAGE_FIRSTPAINT = 0x405;

// What pages ask of the player. The player installs these when it starts; without a player a
// page has no default size, no learner record, shows no page and ending does nothing.
struct TKivPlayerLink
{
    // The project's default page size (for poDefaultSize); an invalid size: none.
    std::function<QSize()> DefaultPageSize;
    // True while the player window shows a page.
    std::function<bool()> ShowsPage;
    // Asks the player window to end (it hides and finishes the project).
    std::function<void()> RequestHide;
    // Tells the learner record that a page was entered (true) or left, while one is active.
    std::function<void(TKivPage *Page, bool Entered)> PageVisit;
    // A page was left and its parts have stored their results: the record is saved now.
    std::function<void()> PageLeft;
};
TKivPlayerLink &PlayerLink();

// ---------------------------------------------------------------------------------------------
// Base of pages and of the project root: a form created without a form resource.
class TKivBasePage : public TCustomForm, public IKivObjectHolder, public IKivDesignItem, public IKivTreeNodeData
{
    Q_OBJECT
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch STORED false)
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
public:
    // No border, no scaling, a random ID, a new tutorial object, no design flags.
    explicit TKivBasePage(TComponent *AOwner = nullptr);
    ~TKivBasePage() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override;

    int ID() const { return FID; }
    void SetID(int Value) { FID = Value; }
    TKivDesignFlags DesignFlags() const { return FDesignFlags; }
    void SetDesignFlags(TKivDesignFlags Value) { FDesignFlags = Value; }

    // The page-tree node whose data is this page; a page instance shares its tree page's node.
    // Null when there is none or the node is being deleted.
    TTreeNode *Node() const;
    void SetNode(TTreeNode *Value);
    void AttachNode(TTreeNode *Value) override { SetNode(Value); }
    virtual TTreeNode *GetNode() const { return Node(); }

    // Mirrored in the node's text (the node's text wins when there is a node).
    QString KivName() const;
    void SetKivName(const QString &Value);

    // IKivDesignItem
    TKivDesignFlags GetDesignFlags() override { return FDesignFlags; }
    TComponent *GetDesignPage() override { return this; }
    TComponent *GetDesignControl() override { return this; }
    void DesignShow(TWinControl *AParent) override;
    void DesignHide() override;
    void DesignEditDialog() override {}
    void DesignChanged() override {}

protected:
    // Gives the page a name that is free in its owner: the class name without its "T" and the
    // first free number.
    void SetDefaultName(const QMetaObject *Class);

    QString FKivName;

private:
    TKivObject *FKivObject;
    int FID;
    TKivDesignFlags FDesignFlags;
    TTreeNode *FNode = nullptr;
    // For a page instance: the tree page whose node it shares (the instance's node goes away
    // with that page).
    QPointer<TKivBasePage> FNodePage;
    bool FFollowsNodePage = false;
};

// ---------------------------------------------------------------------------------------------
// One control of a page in authored step order.
class TKivPageControlListItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(TControl *C READ C WRITE SetC)
public:
    explicit TKivPageControlListItem(TCollection *Collection = nullptr);
    TControl *C() const { return FC; }
    void SetC(TControl *Value) { FC = Value; }

private:
    QPointer<TControl> FC;
};

class TKivPageControlList : public TCollection
{
    Q_OBJECT
public:
    explicit TKivPageControlList(TPersistent *Owner = nullptr);
    TKivPageControlListItem *Items(int Index) const;
    TKivPageControlListItem *Add();
    int IndexOfControl(const TControl *Control) const;
};

// ---------------------------------------------------------------------------------------------
class TKivPage : public TKivBasePage, public IKivActionTarget
{
    Q_OBJECT
    Q_PROPERTY(int ID READ ID WRITE SetID)
    Q_PROPERTY(QString KivName READ KivName WRITE SetKivName)
    Q_PROPERTY(QString AICCIndexStr READ AICCIndexStr STORED false)
    Q_PROPERTY(QString Comment READ Comment WRITE SetComment)
    Q_PROPERTY(QString Keywords READ Keywords WRITE SetKeywords)
    Q_PROPERTY(QString KeyName READ KeyName WRITE SetKeyName)
    Q_PROPERTY(KivTypes::TKivPlayMode PlayMode READ PlayMode WRITE SetPlayMode)
    Q_CLASSINFO("default:PlayMode", "tpmDefault")
    Q_PROPERTY(KivPageTypes::TKivPageType PageType READ PageType WRITE SetPageType)
    Q_CLASSINFO("default:PageType", "ptPage")
    Q_PROPERTY(KivPageTypes::TKivPageAutoNext AutoNext READ AutoNext WRITE SetAutoNext)
    Q_CLASSINFO("default:AutoNext", "anDefault")
    Q_PROPERTY(KivPageTypes::TKivPageOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Options", "[]")
    Q_PROPERTY(TTopPicture *BackPicture READ BackPicture WRITE SetBackPicture)
    Q_CLASSINFO("stored:BackPicture", "IsBackPictureStored")
    Q_PROPERTY(TKivPageControlList *ControlList READ ControlList WRITE SetControlList)
    Q_CLASSINFO("stored:ControlList", "IsControlListStored")
    Q_PROPERTY(TMethod OnShowing READ GetOnShowing WRITE SetOnShowing)
    Q_PROPERTY(TMethod OnIdle READ GetOnIdle WRITE SetOnIdle)
    Q_PROPERTY(TMethod OnComplete READ GetOnComplete WRITE SetOnComplete)
public:
    // 1024 x 768, white, named after its class, "Seite", steps run by the frame.
    explicit TKivPage(TComponent *AOwner = nullptr);
    ~TKivPage() override;

    QString Comment() const { return FComment; }
    void SetComment(const QString &Value) { FComment = Value; }
    QString Keywords() const { return FKeywords; }
    void SetKeywords(const QString &Value) { FKeywords = Value; }
    // The key GetPageKey matches.
    QString KeyName() const { return FKeyName; }
    void SetKeyName(const QString &Value) { FKeyName = Value; }
    // tpmDefault: the frame's mode applies.
    TKivPlayMode PlayMode() const { return FPlayMode; }
    void SetPlayMode(TKivPlayMode Value) { FPlayMode = Value; }
    TKivPageType PageType() const { return FPageType; }
    void SetPageType(TKivPageType Value);
    TKivPageAutoNext AutoNext() const { return FAutoNext; }
    void SetAutoNext(TKivPageAutoNext Value) { FAutoNext = Value; }
    TKivPageOptions Options() const { return FOptions; }
    void SetOptions(TKivPageOptions Value) { FOptions = Value; }
    TTopPicture *BackPicture() const { return FBackPicture; }
    void SetBackPicture(TTopPicture *Value) { FBackPicture->Assign(Value); }
    Q_INVOKABLE bool IsBackPictureStored() const;
    TKivPageControlList *ControlList() const { return FControlList; }
    void SetControlList(TKivPageControlList *Value) { FControlList->Assign(Value); }
    // Normalises first: a list equal to the child order is not stored.
    Q_INVOKABLE bool IsControlListStored();

    // The AICC index ("1.2.3."), computed from the page's place in the tree; empty without node.
    QString AICCIndexStr() const;

    // Removes items of controls that are gone or lie elsewhere, inserts children the list
    // misses after the listed control before them, and empties a list equal to the child order.
    void NormalizeControlList();

    // The page window acting as question / as feedback now. Writing one hides the one tracked
    // before (the feedback only when it differs from the new one).
    TControl *QuestionControl() const { return FQuestionControl; }
    void SetQuestionControl(TControl *Value);
    TControl *FeedbackControl() const { return FFeedbackControl; }
    void SetFeedbackControl(TControl *Value);

    // On library page instances: the page that received their controls.
    TControl *HostControl() const { return FHostControl; }
    void SetHostControl(TControl *Value) { FHostControl = Value; }
    // The library page this page derives from: its library instance when that is a page, else
    // the page component of its library item, else null.
    TKivPage *LibPage() const;
    // The library page instances this page was built on, nearest first.
    QList<TKivPage *> LibraryAncestors() const;

    // Whether the frame plays this page's step sequence (pages: yes; windows: no).
    bool RunsSteps() const { return FRunsSteps; }
    bool FirstPaintDone() const { return FFirstPaintDone; }

    TTreeNode *GetNode() const override;

    // Look-ups in the page tree of this page's node.
    // The first tree page whose KivName is Name, or whose "PID:" + ID is Name (ignoring case).
    Q_INVOKABLE TKivPage *GetPageName(const QString &Name) const;
    // The tree page found by KeyName with the search model and level rule.
    Q_INVOKABLE TKivPage *GetPageKey(const QString &Key, KivActionTypes::TKivPageKeySearch Search,
                                     KivActionTypes::TKivPageKeyLevels Levels) const;

    // Navigation through the enclosing frame.
    Q_INVOKABLE bool GotoPage(TKivPage *Page);
    Q_INVOKABLE bool GotoPageName(const QString &Name);
    Q_INVOKABLE bool GotoPageKey(const QString &Key, KivActionTypes::TKivPageKeySearch Search,
                                 KivActionTypes::TKivPageKeyLevels Levels);
    Q_INVOKABLE bool Navigate(KivActionTypes::TKivFrameNavPage NavPage);

    // Script operations: they need a script in the page's tutorial object; without one they do
    // nothing and answer false / null.
    Q_INVOKABLE bool SetScriptEvent(TComponent *Control, const QString &EventName, const QString &ScriptMethod);
    Q_INVOKABLE QObject *SetTimeOut(const QString &Code, int Interval);
    bool HasScript() const;

    // IKivActionTarget: "Gehe zu Seite", "Gehe zu Seitentyp", "Weiter ausführen", "Fenster
    // schließen", "Programm beenden", "Komponente anzeigen", "Komponente verbergen", "Navigation".
    void GetActionNames(TStrings *Names) override;
    TPersistentClass GetActionParamsClass(int ActionId) override;
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;

    // The page's life cycle as the player and the frame drive it.
    // Idle tick: event 4, then OnIdle of the page and its library ancestors. True when a
    // receiver reported a changed content.
    bool IdleTick();
    // The step sequence ended: OnComplete of the page and its library ancestors.
    void Complete();
    // Broadcasts a page event to every control below the page; returns the shared Result.
    LRESULT Notify(int Code, int Argument = 0);

    // Short cuts: offered to the page's controls (event 3); F9 ends a preview; arrow keys and
    // Page Up/Down click the page's navigation buttons (KeyboardNavigation.h).
    bool IsShortCut(TMessage &Message) override;
    // A pane named by the page's name in the tree.
    TAccessibleInfo AccessibleInfo() const override;

    void Dispatch(TMessage &Message) override;

    KIV_EVENT(TNotifyEvent, OnShowing)
    KIV_EVENT(TNotifyEvent, OnIdle)
    KIV_EVENT(TNotifyEvent, OnComplete)

protected:
    void Paint() override;
    void ShowingChanged() override;
    void RequestAlign() override;
    // The back picture that paints the page: its own, else the one its library chain supplies.
    TTopPicture *EffectiveBackPicture() const;

    bool FRunsSteps = true;

private:
    void backPictureChanged();
    void showingStep();

    QString FComment;
    QString FKeywords;
    QString FKeyName;
    TKivPlayMode FPlayMode = tpmDefault;
    TKivPageType FPageType = ptPage;
    TKivPageAutoNext FAutoNext = anDefault;
    TKivPageOptions FOptions;
    TTopPicture *FBackPicture;
    TKivPageControlList *FControlList;
    QPointer<TControl> FQuestionControl;
    QPointer<TControl> FFeedbackControl;
    QPointer<TControl> FHostControl;
    bool FFirstPaintDone = false;
};

// The page class of module files: 1004 x 678.
class TKivTupPage : public TKivPage
{
    Q_OBJECT
public:
    explicit TKivTupPage(TComponent *AOwner = nullptr);
};

// A diagnostic page with a sizeable border. Its window menu ("Main", item "Fenster") lists every
// existing form with a name; the framework here has no menus, so the page offers the entries as
// a list (caption, item name).
class TXKivPage : public TKivPage
{
    Q_OBJECT
public:
    explicit TXKivPage(TComponent *AOwner = nullptr);
    // The "Fenster" entries: (form name, "MenuItem" + the form's index).
    QList<QPair<QString, QString>> WindowMenuItems() const;
};

// A page the frame opens as a window of its own or inside the shown page.
class TKivWindow : public TKivPage
{
    Q_OBJECT
    Q_PROPERTY(bool Modal READ Modal WRITE SetModal)
    Q_CLASSINFO("default:Modal", "False")
    Q_PROPERTY(KivPageTypes::TKivWindow_Parent ParentType READ ParentType WRITE SetParentType)
    Q_CLASSINFO("default:ParentType", "wpPage")
    Q_PROPERTY(KivPageTypes::TKivWindow_Styles WinStyle READ WinStyle WRITE SetWinStyle)
    Q_CLASSINFO("default:WinStyle", "[]")
    Q_PROPERTY(TPersistentRect *MoveRect READ MoveRect WRITE SetMoveRect)
public:
    // 600 x 400, no border, "Fenster", steps not run by the frame.
    explicit TKivWindow(TComponent *AOwner = nullptr);

    bool Modal() const { return FModal; }
    void SetModal(bool Value) { FModal = Value; }
    TKivWindow_Parent ParentType() const { return FParentType; }
    void SetParentType(TKivWindow_Parent Value) { FParentType = Value; }
    TKivWindow_Styles WinStyle() const { return FWinStyle; }
    void SetWinStyle(TKivWindow_Styles Value) { FWinStyle = Value; }
    // The strip the window can be dragged by (Right <= 0 and Bottom <= 0 count from the far
    // edges); default (0, 0, 0, 25).
    TPersistentRect *MoveRect() const { return FMoveRect; }
    void SetMoveRect(TPersistentRect *Value) { FMoveRect->Assign(Value); }

    // The non-client hit test of a borderless movable or sizeable window at a client point;
    // HTNOWHERE when the default applies.
    int HitTest(const QPoint &ClientPos) const;

    // Actions 0 and 1 are resolved from the page that opened the window.
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;
    void Dispatch(TMessage &Message) override;
    // A dialog named by the window's name in the tree.
    TAccessibleInfo AccessibleInfo() const override;

private:
    bool FModal = false;
    TKivWindow_Parent FParentType = wpPage;
    TKivWindow_Styles FWinStyle;
    TPersistentRect *FMoveRect;
};

// ---------------------------------------------------------------------------------------------
// The enclosing-container rule: from the control (itself included), where a page without
// parent has a host control go to the host, else to the parent, up to the first object of
// Class; null when there is none.
TControl *FindEnclosing(const TControl *Control, const QMetaObject *Class);
TKivPage *GetParentPage(const TControl *Control);
TKivWindow *GetParentWindow(const TControl *Control);

// Page trees. A node's data is its page, or in the player's trees the page as stored
// (TKivStoredPage) until it is first needed; these are the ways from a node to its page.
//
// The page of Node (or of a node's Data), made from its stored form on first use; null for a
// node without page.
TKivPage *PageOfNode(const TTreeNode *Node);
TKivPage *PageOfData(QObject *Data);
// The page that Data holds when it is made, without making it.
TKivBasePage *MadePageOfData(const QObject *Data);
// What the page of Node is known by, without making it; false when the node holds no page.
bool PageIdentityOfNode(const TTreeNode *Node, TKivPageIdentity &Identity);
// The index string of the page of Node in its tree ("1.2."), as the page's AICCIndexStr gives
// it; empty for a node without page.
QString AICCIndexOfNode(const TTreeNode *Node);

// The non-client hit test of a borderless movable or sizeable control at a client point: 5-pixel
// sizing zones along the edges (corners first), then the move rectangle, whose Right and Bottom
// count from the far edges when they are not positive; HTNOWHERE when no zone holds the point.
int MoveSizeHitTest(const TControl *Control, const QPoint &ClientPos, bool Sizeable, bool Moveable,
                    const TPersistentRect *MoveRect);

// Clears the feedback window of the page that encloses Control.
void ClearFeedback(TControl *Control);

// The short-cut value of a key: the key code in the low byte, $2000 Shift, $4000 Ctrl, $8000 Alt.
int ShortCutValue(quint16 Key, TShiftState Shift);
