#pragma once
// What page controls ask of the layers above them: the page frame that plays their page, the
// page's feedback window and the player window. The page frame implements IKivStepFrame; the
// pages layer and the player window install the other services when they start.
#include "objects/KivObjects.h"
#include "vcl/Controls.h"

#include <QPointer>
#include <functional>

class TShape;
class TTreeNode;
class TTreeNodes;

// The pen of highlight shapes: the frame's marks around controls and new page shapes.
inline constexpr int MarkPenWidth = 3;
inline constexpr TColor MarkPenColor = 0x00E5F5;

// The page frame as the tutorial steps of its page see it.
class IKivStepFrame
{
public:
    virtual ~IKivStepFrame() = default;
    // The play mode the page is played in.
    virtual TKivPlayMode PlayMode() const = 0;
    // Calls Done after that many milliseconds on the player's clock.
    virtual bool Wait(int Milliseconds, TKivDoneProc Done) = 0;
    // Blinks Shape (four visibility toggles), then calls Done.
    virtual bool Blink(TControl *Shape, TKivDoneProc Done) = 0;
    // A new highlight shape on the shown page (yellow pen, clear brush), owned by the page; null
    // when no page is shown.
    virtual TShape *CreateMarkShape() = 0;
    // Goes on with the page's step sequence.
    virtual void RunSteps() = 0;
};

// The nearest enclosing object of Control (not Control itself) that implements I: up the
// parents, where a library page instance without parent stands in for its host control.
template <class I>
I *EnclosingImplementer(const TControl *Control)
{
    const TControl *current = Control;
    for (int depth = 0; current && depth < 64; ++depth) {
        const TControl *next = current->Parent();
        if (!next) {
            TKivObject *obj = KivObjectOf(current);
            next = obj ? qobject_cast<TControl *>(obj->HostControl()) : nullptr;
        }
        current = next;
        if (auto *found = dynamic_cast<I *>(const_cast<TControl *>(current)))
            return found;
    }
    return nullptr;
}

inline IKivStepFrame *StepFrameOf(const TControl *Control)
{
    return EnclosingImplementer<IKivStepFrame>(Control);
}

// Where Control's top left lies on Page, counting the panels between and their borders: marks
// and the simulated cursor are placed on the shown page, while a control inside a panel keeps
// its Left/Top relative to the panel. Control's own Left/Top when Page is not above it.
QPoint PositionOnPage(const TControl *Control, const TControl *Page);

// A new highlight shape of Frame, shown 4 pixels around Control (wherever it sits on the
// page); null without one.
TShape *ShowMarkAround(IKivStepFrame *Frame, const TControl *Control);

// The run of a step's demonstration, whose steps go on from the frame's timed services: each
// pass moves on to the next step until one starts a service; the service's callback (Resume)
// runs the next pass. Callbacks of an earlier run, or of a control that is gone, do nothing.
class TDemonstrationRun
{
public:
    // RunStep runs one step and answers true when it started a service that calls back.
    TDemonstrationRun(QObject *Control, int LastStep, std::function<bool(int Step)> RunStep)
        : FControl(Control), FLastStep(LastStep), FRunStep(std::move(RunStep))
    {
    }

    // 0 before the first step, LastStep at the end.
    int Step() const { return FStep; }
    // Starts over before the first step; callbacks of the run before are ignored from now on.
    void Restart()
    {
        FStep = 0;
        ++FRun;
    }
    // The step that runs now runs again on the next pass.
    void RepeatStep() { --FStep; }
    // Runs the steps from the next one until one waits for a service.
    void Continue()
    {
        while (FStep < FLastStep) {
            ++FStep;
            if (FRunStep(FStep))
                return;
        }
    }
    TKivDoneProc Resume()
    {
        return [this, control = QPointer<QObject>(FControl), run = FRun] {
            if (control && FRun == run)
                Continue();
        };
    }

private:
    QObject *FControl;
    int FLastStep;
    std::function<bool(int)> FRunStep;
    int FStep = 0;
    unsigned FRun = 0;
};

// A node of the project's page tree as a table of contents lists it.
struct TKivTocPage
{
    // The page the node holds; null for a node without page.
    TComponent *Page = nullptr;
    // A page of a type that counts as a chapter (a block or a unit, not a plain page).
    bool Tracked = false;
    // A unit: a table of contents of units lists its pages beside it rather than below.
    bool Unit = false;
};

// Services of the page and of the player window; each may be empty.
struct TKivControlServices
{
    // Hides the feedback window of the page that encloses Control.
    std::function<void(TControl *Control)> ClearFeedback;
    // Performs Msg on Control once the message being handled now is done.
    std::function<void(TControl *Control, unsigned Msg)> PostPerform;
    // Gives the keyboard focus to the player window.
    std::function<void()> FocusPlayer;

    // The page tree, for tables of contents.
    // The node of the page Page in its page tree (a project or a module tree), or null.
    std::function<TTreeNode *(TComponent *Page)> PageNode;
    // The player's project tree, or null.
    std::function<TTreeNodes *()> ProjectTree;
    // What a node of a page tree holds.
    std::function<TKivTocPage(TTreeNode *Node)> TocPage;
    // A page's index string in its tree ("1.2."), empty when it has none.
    std::function<QString(TComponent *Page)> PageIndex;
    // Asks the frame that plays Control's page to show Page; false when there is none.
    std::function<bool(TControl *Control, TComponent *Page)> ShowPage;
};
TKivControlServices &ControlServices();

void ClearPageFeedback(TControl *Control);
// Without a player window the message is posted to the control itself, so it still runs only
// after the current message handling has unwound.
void PostPerform(TControl *Control, unsigned Msg);
void FocusPlayerWindow();
