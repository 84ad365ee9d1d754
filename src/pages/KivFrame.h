#pragma once
// The page frame: the control in which pages are shown, numbered by play mode, built, played
// step by step and navigated.
//
// A frame numbers the pages of its page tree by play mode, builds a fresh copy of a tree page
// (the page instance) for every page change, plays the page's step sequence (showing controls
// one after another, gliding the simulated cursor, waiting for tutorial steps, pauses and
// narration), moves on by itself when a page asks for it and opens window pages. Page changes
// are always deferred through the frame's own queue entries ($7E9 show, $7ED unload, $7EE run
// the steps): a frame never builds a page inside its caller's stack.
//
// The frame's actions (its IKivActionTarget table), Navigate, QuestionPageIndex and
// GetParentFrame are implemented in KivFrameActions.cpp; everything else (numbering, page
// change, step sequence, cursor glide, waits) is the frame's body in KivFrame.cpp.
//
// The operations pages call (TreeView, Page, PageIndex, SetPageIndex, PageCount, VisiblePage,
// PlayMode, SetPlayMode, ShowPageRequest, RunSteps) are virtual on purpose: the page and action
// tests put a recording frame in their place (tests/pages/PageTestSupport.h).
#include "controls/ControlServices.h"
#include "controls/KivCursor.h"
#include "controls/KivImage.h"
#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "objects/KivProjectTree.h"
#include "pages/KivContainer.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/PlayClock.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

class TKivPause;
class TShape;
class TTreeNodes;
class TKivPage;
class TKivFrame;

// The frame's own messages.
inline constexpr unsigned KM_FRAME_SHOWPAGE = 0x7E9;
inline constexpr unsigned KM_FRAME_UNLOAD = 0x7ED;
inline constexpr unsigned KM_FRAME_RUNSTEPS = 0x7EE;

// Fixed values of frames.
inline constexpr int GlideInterval = 30;    // ms per glide tick
inline constexpr int GlideSpeed = 400;      // pixels per second
inline constexpr bool GlideEased = true;    // accelerating start, decelerating end
inline constexpr int BlinkPeriod = 300;     // ms per blink
inline constexpr int BlinkTimes = 4;

// The number of ticks a glide over that distance takes (at least 1 for no distance).
int GlideStepCount(double distance);

// The glide control: a normally invisible child of the frame that moves the frame's cursor
// glyph over a frozen picture of the frame, so the controls under the path are not repainted
// while it runs.
class TMoveCursor : public TCustomControl
{
    Q_OBJECT
public:
    explicit TMoveCursor(TKivFrame *Frame);
    ~TMoveCursor() override;

    // Starts a glide of the frame cursor to (X, Y); Done is called at its end.
    void Start(int X, int Y, int CursorType, TKivDoneProc Done);
    // Ends a running glide: the cursor jumps to the current glide point and shows again.
    void EndGlide();
    bool Gliding() const;
    QPoint Position() const { return FPos; }
    int StepCount() const { return FStepCount; }
    // One timer tick (tests drive glides through the event loop; this is what each tick does).
    void Tick();

protected:
    void Paint() override;
    void EraseBackground(TMessage &Message) override;

private:
    TKivFrame *FFrame;
    TPlayTimer FTimer;
    QImage FGlyph;
    int FGlyphIndex = -1;
    QImage FSnapshot;
    QPoint FPos, FStart, FTarget;
    QPoint FPaintedAt;
    int FStep = 1;
    int FIncrement = 1;
    int FStepCount = 0;
    int FFinalType = 0;
    bool FPainting = false;
    TKivDoneProc FDone;
};

class TKivFrame : public TCustomControl,
                  public IKivActionTarget,
                  public IKivObjectHolder,
                  public IKivModuleFrame,
                  public IKivCursorHost,
                  public IKivCursorFrame,
                  public IKivStepFrame
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject WRITE SetKivObject)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex STORED false)
    Q_PROPERTY(int PageCount READ PageCount STORED false)
    Q_PROPERTY(KivTypes::TKivPlayMode PlayMode READ PlayMode WRITE SetPlayMode)
    Q_CLASSINFO("default:PlayMode", "tpmNormal")
    Q_PROPERTY(KivPageTypes::TKivPageAutoNext AutoNext READ AutoNext WRITE SetAutoNext)
    Q_CLASSINFO("default:AutoNext", "anDefault")
    Q_PROPERTY(TMethod OnPageChanged READ GetOnPageChanged WRITE SetOnPageChanged)
    Q_PROPERTY(TMethod OnPageComplete READ GetOnPageComplete WRITE SetOnPageComplete)
public:
    explicit TKivFrame(TComponent *AOwner = nullptr);
    ~TKivFrame() override;

    // IKivObjectHolder
    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override;

    // IKivActionTarget: "Navigation", "Wechsel Übungsmodus <-> Lösungsmodus", "Nav-Next/Seite",
    // "Nav-Next/Seitentyp".
    void GetActionNames(TStrings *Names) override;
    TPersistentClass GetActionParamsClass(int ActionId) override;
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;
    // Action 0 with NavPage in the current play mode.
    Q_INVOKABLE bool Navigate(KivActionTypes::TKivFrameNavPage NavPage);
    // Counting down from the current page number to 1: the first visible tree page whose direct
    // children include a question window; 0 when there is none.
    int QuestionPageIndex() const;

    // IKivModuleFrame
    QString ModuleFileName() const override { return FFileName; }
    void SetModuleTree(TTreeNodes *Tree) override { SetTreeView(Tree); }

    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value);

    // The effective play mode: the current tree page's own mode unless it is tpmDefault, else
    // the frame's default mode. Writing anything but tpmDefault sets the default mode.
    TKivPlayMode PlayMode() const override;
    virtual void SetPlayMode(TKivPlayMode Value);
    TKivPlayMode DefaultPlayMode() const { return FDefaultPlayMode; }

    TKivPageAutoNext AutoNext() const { return FAutoNext; }
    void SetAutoNext(TKivPageAutoNext Value) { FAutoNext = Value; }

    // Page numbering among the pages visible in the effective play mode, 1-based.
    virtual int PageIndex() const;
    virtual void SetPageIndex(int N);
    virtual int PageCount() const;
    // The N-th tree page visible in the effective play mode, or null.
    virtual TKivPage *VisiblePage(int Number) const;

    // The current tree page: the page whose copy is shown (or the window page opened while no
    // page was shown). Writing asks for that page to be shown.
    virtual TKivPage *Page() const { return FPage; }
    void SetPage(TKivPage *Value) { ShowPageRequest(Value); }
    // The live copy shown now, or null.
    TKivPage *PageInstance() const { return FInstance; }

    virtual TTreeNodes *TreeView() const { return FTree; }
    void SetTreeView(TTreeNodes *Tree);

    // Posts a show request; dropped while a page is being built.
    virtual void ShowPageRequest(TKivPage *Page);
    bool Busy() const { return FBusy; }
    // Posts the unload of the shown page.
    void Stop();
    // Unloads the shown page now (the $7ED handler).
    void UnloadPage();
    // Continues the step sequence; also the completion callback of every step.
    void RunSteps() override;
    // The completion callback handed to a step of the running sequence.
    TKivDoneProc ContinueSteps();
    // True when the page sequence waits for the learner or has ended: no page is being built
    // or asked for, no step run is queued, and nothing the sequence waits on is timed (a glide,
    // the frame's pause, the narration, or a play timer of the step it waits on). Batch runs
    // wait for this before they give the next input.
    bool SequenceIdle() const;

    // Services for tutorial controls.
    // IKivCursorHost: glides the frame cursor to (X, Y) on the shown page, ending with
    // CursorType, then calls Done (when given).
    void MoveCursorTo(int X, int Y, const TKivDoneProc &Done, int CursorType) override;
    const TControl *CursorPage() const override { return FInstance; }
    // IKivCursorFrame: where the frame cursor is, in the frame's client coordinates (pictures
    // move it with the edge of their transitions).
    QPoint SimulatedCursorPos() const override;
    void SetSimulatedCursorPos(const QPoint &Pos) override;
    // IKivStepFrame: the frame's pause waits and blinks; the mark shape lies on the shown page.
    bool Wait(int Milliseconds, TKivDoneProc Done) override;
    bool Blink(TControl *Shape, TKivDoneProc Done) override;
    TShape *CreateMarkShape() override;

    // The frame's own simulated cursor, glide control and pause.
    TKivCursor *FrameCursor() const { return FCursor; }
    TMoveCursor *MoveCursor() const { return FMoveCursor; }
    TKivPause *Pause() const { return FPause; }
    // The ordered steps of the shown page and the position in them (MaxInt when idle).
    const QList<QPointer<TControl>> &Steps() const { return FSteps; }
    int StepIndex() const { return FStepIndex; }
    // Objects made for the shown page; freed when it is unloaded.
    QList<QObject *> &AuxObjects() { return FAuxObjects; }

    KIV_EVENT(TNotifyEvent, OnPageChanged)
    KIV_EVENT(TNotifyEvent, OnPageComplete)

    void Dispatch(TMessage &Message) override;

    // Called by the first paint of a frame that shows a module file; the player installs it.
    using TModuleLoadingHook = std::function<void(TKivFrame *Frame)>;
    static void SetModuleLoadingHook(TModuleLoadingHook Hook);
    static const TModuleLoadingHook &ModuleLoadingHook();

    // While the page's narration plays: registers Done as its end callback and answers true
    // (by default the narration clips' WaitForNarration).
    using TNarrationHook = std::function<bool(const TKivDoneProc &Done)>;
    static void SetNarrationHook(TNarrationHook Hook);

    // Applies the project defaults whose names begin with Prefix to Target (the project root
    // installs it).
    using TDefaultsHook = std::function<void(TComponent *Target, const QString &Prefix)>;
    static void SetDefaultsHook(TDefaultsHook Hook);

    // The player window the frame's pages and windows belong to (the player installs it):
    // frames placed directly in it stretch their page in the sizeable window mode and open
    // screen windows owned by it.
    static void SetPlayerWindow(TWinControl *Player, std::function<bool()> Sizeable);

protected:
    void Paint() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TMoveCursor;

    void ShowPageNow(TKivPage *P);
    void selectInProjectTree(TTreeNode *Node);
    void OpenWindow(TKivWindow *W);
    void StopSequence();
    // Unloading; the destructor does not let other messages run meanwhile.
    void Unload(bool ProcessMessages);
    // Page construction; TopLevel is false for library page instances.
    TKivPage *BuildPage(TKivPage *Template, TComponent *Owner, bool TopLevel);
    void CollectSteps(TKivPage *Page);
    void InstantiateLibraryControls(TWinControl *Control, TKivPage *Page);
    void CarryQuestionWindow(TKivPage *Instance);
    void ShowInitialSteps(bool Visible, bool ByMode);
    bool IsVisiblePage(const QObject *Data, TKivPlayMode Mode) const;
    void ModuleFirstPaint();

    TKivObject *FKivObject;
    QString FFileName;
    TKivPlayMode FDefaultPlayMode = tpmNormal;
    TKivPageAutoNext FAutoNext = anDefault;
    QPointer<TTreeNodes> FTree;
    QPointer<TKivPage> FPage;
    QPointer<TKivPage> FInstance;
    QList<QPointer<TControl>> FSteps;
    int FStepIndex;
    // Counts stopped sequences; completion callbacks of an older one are ignored.
    unsigned FSequenceNo = 0;
    bool FBusy = false;
    bool FHasCursorStep = false;
    bool FModuleRequested = false;
    bool FWaitsForNarration = false;
    int FQueuedRuns = 0;
    TKivCursor *FCursor;
    TMoveCursor *FMoveCursor;
    TKivPause *FPause;
    QList<QObject *> FAuxObjects;
    // Show requests in flight, by number (the posted message carries the number, so a page
    // freed meanwhile is never touched).
    QHash<quint32, QPointer<TKivPage>> FRequests;
    quint32 FNextRequest = 1;
};

// The frame that shows the player's page tree.
class TKivPlayerFrame : public TKivFrame
{
    Q_OBJECT
public:
    explicit TKivPlayerFrame(TComponent *AOwner = nullptr);
};

// The frame authors place on pages to show the pages of a module file (FileName).
class TKivPageFrame : public TKivFrame
{
    Q_OBJECT
public:
    explicit TKivPageFrame(TComponent *AOwner = nullptr);
};

// The names of the frame's actions as one comma text (also seen by scripts).
QString KivFrameActionNames();

// The enclosing frame of a control (enclosing-container rule, see GetParentPage).
TKivFrame *GetParentFrame(const TControl *Control);

// True for a page window acting as question (its KivType is pwtQuestion).
bool IsQuestionWindow(const QObject *Control);
