/*
 * Implements the pause and the animate components that a page's step sequence starts and waits
 * for. Start takes a done callback and answers false when there is nothing to wait for; otherwise
 * the callback runs when the wait or animation ends, normally from a TPlayTimer tick. TKivAnimate
 * passes its work to a replaceable animator: the base animator shows or hides at once, while the
 * move and blink animators step on their timer and report done from Stop. Both components watch
 * their target control through free notifications, so a destroyed control is dropped from the
 * field. Exceptions from ticks go to HandleMessageException.
 */
#include "KivAnimation.h"

#include <cmath>

KIV_REGISTER_CLASSES(TKivPause, TKivAnimate)

TKivPause::TKivPause(TComponent *AOwner) : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FTimer(this)
{
    // A pause plays in the normal and presentation modes unless the project says otherwise.
    FKivObject->SetDefaultVisibleMode(tvmNormalPresentation);
    // Repeating, not single shot: there is one timeout per blink toggle plus a final one that ends
    // the pause.
    FTimer.setSingleShot(false);
    QObject::connect(&FTimer, &TPlayTimer::timeout, this, [this] {
        // An exception from a tick is reported through HandleMessageException instead of leaving
        // the timer's signal.
        try {
            tick();
        } catch (...) {
            HandleMessageException(this);
        }
    });
}

TKivPause::~TKivPause()
{
    // Stopped first so no tick reaches a half-destroyed pause; clearing the blink control also
    // withdraws its free notification.
    FTimer.stop();
    SetBlinkControl(nullptr);
}

void TKivPause::SetKivObject(TKivObject *Value)
{
    FKivObject->Assign(Value);
}

TControl *TKivPause::BlinkControl() const
{
    return FBlinkControl;
}

void TKivPause::SetBlinkControl(TControl *Value)
{
    // The old control's free notification is removed before the new one is requested, so only the
    // current blink control can clear the field through Notification.
    if (FBlinkControl == Value)
        return;
    if (FBlinkControl)
        FBlinkControl->RemoveFreeNotification(this);
    FBlinkControl = Value;
    if (FBlinkControl)
        FBlinkControl->FreeNotification(this);
}

void TKivPause::Notification(TComponent *AComponent, TOperation Operation)
{
    TTopComponentControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBlinkControl)
        FBlinkControl = nullptr;
}

bool TKivPause::Start(const TKivDoneProc &Done)
{
    if (!Enabled() || FBlinkCount < 0)
        return false;
    FOnDone = Done;
    SetVisible(false);
    // The duration is split into BlinkCount + 1 equal ticks. With 1000 ms and three blinks each
    // tick is 250 ms: ticks 1 to 3 hide, show and hide the control, and tick 4 ends the pause.
    // Without blinks, one tick of the whole duration ends it. A negative interval becomes 0.
    const int interval = FBlinkCount > 0 ? FDuration / (FBlinkCount + 1) : FDuration;
    FTimer.setInterval(std::max(0, interval));
    // Counting from zero again makes a restart of a running pause begin a fresh cycle.
    FTickNo = 0;
    FTimer.start();
    return true;
}

void TKivPause::Stop()
{
    FTimer.stop();
}

void TKivPause::tick()
{
    ++FTickNo;
    if (FTickNo > FBlinkCount) {
        FTimer.stop();
        // The callback may start this pause again or free the page: take it out first.
        TKivDoneProc done = FOnDone;
        if (done)
            done();
        return;
    }
    if (FBlinkControl)
        FBlinkControl->SetVisible(FTickNo % 2 == 0);
}

// ---- Animators ----

TKivAnimator::TKivAnimator(TKivAnimate *Owner) : TPersistent(Owner), FAnimate(Owner) {}

TPersistent *TKivAnimator::GetOwner() const
{
    return FAnimate;
}

TControl *TKivAnimator::Target() const
{
    return FAnimate ? FAnimate->AnimateControl() : nullptr;
}

bool TKivAnimator::Start(const TKivDoneProc &)
{
    // Show and hide act at once, and Done is neither kept nor called, so false tells the caller
    // not to wait.
    TControl *target = Target();
    if (!target)
        return false;
    if (FAnimate->Animation() == animShow)
        target->SetVisible(true);
    else if (FAnimate->Animation() == animHide)
        target->SetVisible(false);
    return false;
}

TKivAnimatorTimer::TKivAnimatorTimer(TKivAnimate *Owner) : TKivAnimator(Owner), FTimer(Owner)
{
    QObject::connect(&FTimer, &TPlayTimer::timeout, this, [this] {
        try {
            // The control may be gone mid-way: then the animation ends where it stands.
            if (!Target())
                Stop();
            else
                Tick();
        } catch (...) {
            HandleMessageException(this);
        }
    });
}

TKivAnimatorTimer::~TKivAnimatorTimer()
{
    FTimer.stop();
}

bool TKivAnimatorTimer::Start(const TKivDoneProc &Done)
{
    if (!Target())
        return false;
    // Ticks count from 1; Tick in the subclasses reads FStepNo as the step being shown.
    FStepNo = 1;
    // Started again without a completion of its own ("Animation ausführen" while it runs as a
    // step): the sequence still waits for this run's end.
    if (Done || !FTimer.isActive())
        FOnDone = Done;
    FTimer.setInterval(FInterval);
    FTimer.start();
    return true;
}

void TKivAnimatorTimer::Stop()
{
    // Every path that ends the animation comes here: its natural end, a vanished target, a
    // replacement by SetAnimation and TKivAnimate::Stop. The exchange lets Done run at most once.
    FTimer.stop();
    // Taken out first: the callback may start this animation again or free the page.
    TKivDoneProc done = std::exchange(FOnDone, nullptr);
    if (done)
        done();
}

void TKivAnimatorMove::Prepare()
{
    TControl *target = Target();
    if (!target)
        return;
    FFromX = target->Left();
    FFromY = target->Top();
    FToX = Animate()->Left();
    FToY = Animate()->Top();
    // The step count is the distance in tens of pixels: from (0,0) to (30,40) the distance 50
    // gives 5 steps. A distance under 5 pixels rounds to 0 steps and, like an unmoved control,
    // ends at the first tick.
    if (FFromX == FToX && FFromY == FToY)
        FStepCount = 1;
    else
        // Ten pixels a step; nearbyint rounds halves to even.
        FStepCount = int(std::nearbyint(std::hypot(double(FToX - FFromX), double(FToY - FFromY)) / 10.0));
    SetInterval(50);
}

void TKivAnimatorMove::Tick()
{
    TControl *target = Target();
    // Steps 1 to StepCount - 1 place the control at that share of the way (0.2 to 0.8 for 5
    // steps). The tick after them sets the exact end and stops, so 5 steps take 5 ticks of 50 ms.
    if (FStepNo < FStepCount) {
        const double share = double(FStepNo) / FStepCount;
        target->SetLeft(FFromX + int(std::nearbyint((FToX - FFromX) * share)));
        target->SetTop(FFromY + int(std::nearbyint((FToY - FFromY) * share)));
        ++FStepNo;
        return;
    }
    target->SetLeft(FToX);
    target->SetTop(FToY);
    Stop();
}

void TKivAnimatorBlink::Prepare()
{
    if (!Target())
        return;
    FStepCount = 4;
    SetInterval(300);
}

void TKivAnimatorBlink::Tick()
{
    // Ticks 1 to 4 hide, show, hide and show the target; tick 5 stops, about 1.5 s after the
    // start.
    if (FStepNo > FStepCount) {
        Stop();
        return;
    }
    Target()->SetVisible(FStepNo % 2 == 0);
    ++FStepNo;
}

// ---- TKivAnimate ----

TKivAnimate::TKivAnimate(TComponent *AOwner)
    : TTopComponentControl(AOwner), FKivObject(TKivObject::CreateFor(this)), FAnimator(new TKivAnimator(this))
{
}

TKivAnimate::~TKivAnimate()
{
    // The animator's callback must not reach a half-destroyed animate.
    delete std::exchange(FAnimator, nullptr);
    SetAnimateControl(nullptr);
}

void TKivAnimate::SetKivObject(TKivObject *Value)
{
    FKivObject->Assign(Value);
}

void TKivAnimate::SetAnimateControl(TControl *Value)
{
    if (FAnimateControl == Value)
        return;
    if (FAnimateControl)
        FAnimateControl->RemoveFreeNotification(this);
    FAnimateControl = Value;
    if (FAnimateControl)
        FAnimateControl->FreeNotification(this);
}

void TKivAnimate::Notification(TComponent *AComponent, TOperation Operation)
{
    TTopComponentControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAnimateControl)
        FAnimateControl = nullptr;
}

void TKivAnimate::SetAnimation(TKivAnimation Value)
{
    if (Value == FAnimation)
        return;
    FAnimation = Value;
    // FAnimator already holds the new animator when the old one's done callback runs, so a restart
    // from that callback uses the new kind.
    TKivAnimator *running = FAnimator;
    switch (Value) {
    case animMove:
        FAnimator = new TKivAnimatorMove(this);
        break;
    case animBlink:
        FAnimator = new TKivAnimatorBlink(this);
        break;
    default:
        // None, show and hide share the base animator.
        FAnimator = new TKivAnimator(this);
        break;
    }
    // An animation that runs ends where it stands, so whoever waits for it goes on.
    if (running)
        running->Stop();
    delete running;
}

bool TKivAnimate::Start(const TKivDoneProc &Done)
{
    // Prepare runs before the checks, so the move animator takes its start and end positions even
    // when Start answers false.
    FAnimator->Prepare();
    if (!Enabled() || !FAnimateControl)
        return false;
    // The animate itself is hidden while it plays. The result comes from the animator and is false
    // for the base kinds.
    SetVisible(false);
    return FAnimator->Start(Done);
}

void TKivAnimate::Stop()
{
    FAnimator->Stop();
}

void TKivAnimate::GetActionNames(TStrings *Names)
{
    if (!Names)
        return;
    Names->Clear();
    Names->Add(QStringLiteral("Animation ausführen"));
}

TPersistentClass TKivAnimate::GetActionParamsClass(int)
{
    // The action takes no parameters.
    return nullptr;
}

bool TKivAnimate::ExecuteAction(int ActionId, TKivActionParams *, bool TestOnly)
{
    if (ActionId != 0)
        return false;
    // A test only confirms that action 0 exists. A real run passes no Done, so if the animation
    // already runs as a step, the step's callback is kept.
    if (!TestOnly) {
        FAnimator->Prepare();
        FAnimator->Start(nullptr);
    }
    return true;
}
