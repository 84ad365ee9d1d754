#pragma once
// The page frame: the control in which pages are shown, numbered by play mode, built, played
// step by step and navigated.
//
// What pages and actions use of a frame is declared here. The frame's actions (its
// IKivActionTarget table), Navigate, QuestionPageIndex and GetParentFrame are implemented in
// KivFrameActions.cpp; everything else (numbering, page change, step sequence, cursor glide,
// waits) is the frame's body in KivFrame.cpp.
#include "controls/KivCursor.h"
#include "objects/KivActions.h"
#include "objects/KivObjects.h"
#include "vcl/Controls.h"

class TTreeNodes;
class TKivPage;

class TKivFrame : public TCustomControl, public IKivActionTarget, public IKivCursorHost
{
    Q_OBJECT
public:
    explicit TKivFrame(TComponent *AOwner = nullptr) : TCustomControl(AOwner) {}

    // The page tree (node data are the tree pages), or null.
    virtual TTreeNodes *TreeView() const = 0;
    // The current tree page (the one whose copy is shown), or null.
    virtual TKivPage *Page() const = 0;
    // 1-based number of the current page among the pages visible in the effective play mode;
    // 0 when none.
    virtual int PageIndex() const = 0;
    // Requests the N-th visible page (1 <= N <= PageCount); other numbers do nothing.
    virtual void SetPageIndex(int Value) = 0;
    virtual int PageCount() const = 0;
    // The N-th tree page visible in the effective play mode, or null.
    virtual TKivPage *VisiblePage(int Number) const = 0;
    // The effective play mode; writing tpmDefault keeps the mode.
    virtual TKivPlayMode PlayMode() const = 0;
    virtual void SetPlayMode(TKivPlayMode Value) = 0;
    // Asks the frame to show Page (deferred; dropped while the frame is busy).
    virtual void ShowPageRequest(TKivPage *Page) = 0;
    // Continues the step sequence of the shown page.
    virtual void RunSteps() = 0;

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
};

// The names of the frame's actions as one comma text (also seen by scripts).
QString KivFrameActionNames();

// The enclosing frame of a control (enclosing-container rule, see GetParentPage).
TKivFrame *GetParentFrame(const TControl *Control);

// True for a page window acting as question (its KivType is pwtQuestion).
bool IsQuestionWindow(const QObject *Control);
