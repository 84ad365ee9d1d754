/*
 * Runs the button as a step of a tutorial page. RunStep chooses by play mode: a presentation
 * starts the demonstration after a short wait, an exercise only reports whether the page waits,
 * and a solution runs the demonstration and then clicks. FDemo walks through RunDemoStep for steps
 * 1 to 9. A step that returns true has handed FDemo.Resume() to a frame or cursor service that
 * calls back later. RunStep stores FDemoMode and FDone, and the last step reads them.
 */
#include "controls/TutorialButton.h"

#include "controls/ControlServices.h"
#include "controls/KivCursor.h"
#include "vcl/ExtCtrls.h"

#include <QPointer>

KIV_REGISTER_CLASSES(TKivButtonKivOptions, TTutorialButton)

namespace {

// The demonstration's fixed times (ms).
constexpr int DemoStartDelay = 10;
constexpr int HotTime = 500;
constexpr int PressDelay = 1000;
constexpr int PressTime = 500;
// Must stay equal to the case label of the final step in RunDemoStep; DemoStep reports it once the
// demonstration has ended.
constexpr int LastDemoStep = 9;

} // namespace

TKivButtonKivOptions::TKivButtonKivOptions(QObject *parent) : TPersistent(parent) {}

void TKivButtonKivOptions::Assign(TPersistent *Source)
{
    if (auto *source = qobject_cast<TKivButtonKivOptions *>(Source)) {
        FFlags = source->FFlags;
        FCursor = source->FCursor;
        return;
    }
    TPersistent::Assign(Source);
}

TTutorialButton::TTutorialButton(TComponent *AOwner)
    : TKivButton(AOwner), FKivOptions(new TKivButtonKivOptions(this)),
      FDemo(this, LastDemoStep, [this](int Step) { return RunDemoStep(Step); })
{
}

TTutorialButton::~TTutorialButton() = default;

bool TTutorialButton::RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done)
{
    // Every mode first enables the button and makes it interactive, which undoes a disable left by
    // kofFocusAfterClick.
    SetEnabled(true);
    SetInteractive(true);
    switch (PlayMode) {
    case tpmPresentation: {
        IKivStepFrame *frame = StepFrameOf(this);
        if (!frame)
            return false;
        // During a presentation the learner cannot operate the button.
        SetInteractive(false);
        FDemoMode = PlayMode;
        FDone = Done;
        FDemo.Restart();
        // The demonstration begins DemoStartDelay ms later. The page waits only if the frame
        // accepted the wait.
        return frame->Wait(DemoStartDelay, FDemo.Resume());
    }
    // No demonstration runs in an exercise; only the flag decides whether the page waits for the
    // learner.
    case tpmExercise: return FKivOptions->Has(kofExerciseWait);
    case tpmSolution:
        SetInteractive(false);
        // Without the flag or a step frame, solution mode leaves the step at once.
        if (!FKivOptions->Has(kofSolutionClick) || !StepFrameOf(this))
            return false;
        FDemoMode = PlayMode;
        FDone = Done;
        FDemo.Restart();
        // Here the demonstration starts without the initial delay. Returning true makes the page
        // wait until the last step clicks.
        FDemo.Continue();
        return true;
    default: return false;
    }
}

bool TTutorialButton::RunDemoStep(int Step)
{
    IKivStepFrame *frame = StepFrameOf(this);
    const TKivButtonKivOptions &options = *FKivOptions;
    switch (Step) {
    case 1:
        // The mark is kept for step 8. Without it, blinking is skipped.
        if (!options.Has(kofHighlight) || !(FHighlightShape = ShowMarkAround(frame, this)))
            return false;
        return options.Has(kofBlinkHighlight) && frame->Blink(FHighlightShape, FDemo.Resume());
    case 2:
        if (options.Has(kofMoveCursor)) {
            if (IKivCursorHost *host = CursorHostOf(this)) {
                const QPoint at = PositionOnPage(this, host->CursorPage());
                // Aims at the button's centre in the coordinates of the cursor's page.
                host->MoveCursorTo(at.x() + Width() / 2, at.y() + Height() / 2, FDemo.Resume(),
                                   options.Cursor());
                return true;
            }
        }
        return false;
    case 3:
        if (!options.Has(kofMoveCursor) || !frame)
            return false;
        SetHot(true);
        return frame->Wait(HotTime, FDemo.Resume());
    case 4: return options.Has(kofDelayedPress) && frame && frame->Wait(PressDelay, FDemo.Resume());
    case 5:
    case 6:
        // Step 5 needs kofDelayedPress and step 6 needs kofPress; either shows the pressed look
        // for PressTime.
        if (!options.Has(Step == 5 ? kofDelayedPress : kofPress) || !frame)
            return false;
        SetDown(true);
        return frame->Wait(PressTime, FDemo.Resume());
    case 7:
        if (options.Has(kofMoveCursor))
            SetHot(false);
        if (options.Has(kofPress)) {
            SetDown(false);
            ApplyAutoSelect();
        }
        Invalidate();
        // Steps 7 and 8 start no service, so they return false.
        return false;
    case 8:
        if (options.Has(kofHideHighlight) && FHighlightShape)
            FHighlightShape->Hide();
        return false;
    case LastDemoStep: {
        FocusPlayerWindow();
        // FDone is moved out and cleared before it is called, so a callback that starts a new run
        // can store its own FDone.
        const TKivDoneProc done = std::move(FDone);
        FDone = nullptr;
        // A solution ends with a real click; the other modes report through the stored callback.
        if (FDemoMode == tpmSolution)
            Click();
        else if (done)
            done();
        return true;
    }
    default: return false;
    }
}

bool TTutorialButton::AcceptClick(int ClickCount, TMouseButton Button)
{
    const TKivCursorTypeInfo &type = CursorTypeInfo(FKivOptions->Cursor());
    // A cursor type with 0 clicks accepts any click count, but the mouse button must always match.
    return (type.Clicks == 0 || type.Clicks == ClickCount) && Button == type.Button;
}

void TTutorialButton::Click()
{
    // The click's handler may free the button (a script's Free, a page change).
    QPointer<TTutorialButton> self(this);
    TKivButton::Click();
    // The QPointer becomes null if the handler destroyed the button, and then nothing more may
    // touch it.
    if (!self)
        return;
    IKivStepFrame *frame = StepFrameOf(this);
    if (frame && frame->PlayMode() == tpmExercise && FKivOptions->Has(kofFocusAfterClick)) {
        FocusPlayerWindow();
        SetEnabled(false);
    }
}
