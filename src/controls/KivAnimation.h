#pragma once
// Page components that exist only for the page's step sequence: TKivPause waits a number of
// seconds and can blink a control meanwhile; TKivAnimate shows, hides, moves or blinks another
// control through an animator object of the matching kind. The frame keeps one pause of its own for every
// timed wait and blink of a demonstration (SetDuration, Wait-style use).
#include "controls/TopControls.h"
#include "objects/KivObjects.h"

#include "vcl/PlayClock.h"

#include <algorithm>
#include <climits>

class TKivPause : public TTopComponentControl, public IKivRunnable, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(int Seconds READ Seconds WRITE SetSeconds)
    Q_PROPERTY(TControl *BlinkControl READ BlinkControl WRITE SetBlinkControl)
    Q_PROPERTY(int BlinkCount READ BlinkCount WRITE SetBlinkCount)
    Q_CLASSINFO("default:Seconds", "1")
    Q_CLASSINFO("default:BlinkCount", "0")
public:
    explicit TKivPause(TComponent *AOwner = nullptr);
    ~TKivPause() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override;

    // Seconds are kept as milliseconds (Duration); reading gives whole seconds.
    int Seconds() const { return FDuration / 1000; }
    // A stored value beyond what milliseconds can hold waits as long as they can.
    void SetSeconds(int Value) { FDuration = int(std::clamp<qint64>(qint64(Value) * 1000, INT_MIN, INT_MAX)); }
    int Duration() const { return FDuration; }
    void SetDuration(int Milliseconds) { FDuration = Milliseconds; }
    // The control made to blink during the pause; dropped when it is destroyed.
    TControl *BlinkControl() const;
    void SetBlinkControl(TControl *Value);
    // Visibility toggles of BlinkControl; a negative count disables the pause.
    int BlinkCount() const { return FBlinkCount; }
    void SetBlinkCount(int Value) { FBlinkCount = Value; }
    bool Running() const { return FTimer.isActive(); }
    int TickNo() const { return FTickNo; }

    // IKivRunnable: false (nothing to wait for) when disabled or BlinkCount < 0; otherwise the
    // pause hides itself, runs and calls Done at its end. Starting a running pause restarts it.
    bool Start(const TKivDoneProc &Done) override;
    // Stops without calling Done.
    void Stop() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void tick();

    TKivObject *FKivObject;
    TPlayTimer FTimer;
    int FDuration = 1000;
    int FBlinkCount = 0;
    int FTickNo = 0;
    TControl *FBlinkControl = nullptr;
    TKivDoneProc FOnDone;
};

// ---------------------------------------------------------------------------------------------
namespace KivAnimationTypes {
Q_NAMESPACE
enum TKivAnimation { animNone, animShow, animHide, animMove, animBlink };
Q_ENUM_NS(TKivAnimation)
} // namespace KivAnimationTypes
using KivAnimationTypes::TKivAnimation;
using enum KivAnimationTypes::TKivAnimation;

class TKivAnimate;

// Does the work of one animation kind for its TKivAnimate (its owner). The base class serves
// show, hide and none: it acts at once and leaves nothing to wait for.
class TKivAnimator : public TPersistent
{
    Q_OBJECT
public:
    explicit TKivAnimator(TKivAnimate *Owner = nullptr);
    TPersistent *GetOwner() const override;

    virtual void Prepare() {}
    // True when the animation runs and Done follows.
    virtual bool Start(const TKivDoneProc &Done);
    virtual void Stop() {}

protected:
    TKivAnimate *Animate() const { return FAnimate; }
    TControl *Target() const;

private:
    TKivAnimate *FAnimate;
};

// An animator that works in timer ticks. Stopping it (also at its natural end) reports it done.
class TKivAnimatorTimer : public TKivAnimator
{
    Q_OBJECT
public:
    explicit TKivAnimatorTimer(TKivAnimate *Owner = nullptr);
    ~TKivAnimatorTimer() override;

    bool Start(const TKivDoneProc &Done) override;
    void Stop() override;
    virtual void Tick() = 0;

    bool Running() const { return FTimer.isActive(); }
    int StepNo() const { return FStepNo; }
    int StepCount() const { return FStepCount; }
    int Interval() const { return FInterval; }

protected:
    void SetInterval(int Milliseconds) { FInterval = Milliseconds; }
    // Paced by the player's clock; its owner is the animate, so the frame sees it run.
    TPlayTimer FTimer;
    int FStepNo = 0;
    int FStepCount = 0;

private:
    int FInterval = 0;
    TKivDoneProc FOnDone;
};

// Moves the control to the animate's own position at about 10 pixels per 50 ms.
class TKivAnimatorMove : public TKivAnimatorTimer
{
    Q_OBJECT
public:
    explicit TKivAnimatorMove(TKivAnimate *Owner = nullptr) : TKivAnimatorTimer(Owner) {}
    void Prepare() override;
    void Tick() override;

private:
    int FFromX = 0, FFromY = 0, FToX = 0, FToY = 0;
};

// Toggles the control's visibility four times, 300 ms apart; it ends visible.
class TKivAnimatorBlink : public TKivAnimatorTimer
{
    Q_OBJECT
public:
    explicit TKivAnimatorBlink(TKivAnimate *Owner = nullptr) : TKivAnimatorTimer(Owner) {}
    void Prepare() override;
    void Tick() override;
};

class TKivAnimate : public TTopComponentControl,
                    public IKivRunnable,
                    public IKivActionTarget,
                    public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
    Q_PROPERTY(TControl *AnimateControl READ AnimateControl WRITE SetAnimateControl)
    Q_PROPERTY(KivAnimationTypes::TKivAnimation Animation READ Animation WRITE SetAnimation)
    Q_CLASSINFO("default:Animation", "animNone")
    Q_PROPERTY(TKivAnimator *Animator READ Animator)
public:
    explicit TKivAnimate(TComponent *AOwner = nullptr);
    ~TKivAnimate() override;

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override;

    // The animated control; dropped when it is destroyed.
    TControl *AnimateControl() const { return FAnimateControl; }
    void SetAnimateControl(TControl *Value);
    TKivAnimation Animation() const { return FAnimation; }
    // A new kind replaces the animator.
    void SetAnimation(TKivAnimation Value);
    TKivAnimator *Animator() const { return FAnimator; }

    // IKivRunnable: false when disabled, without a control or with nothing to wait for.
    bool Start(const TKivDoneProc &Done) override;
    void Stop() override;

    // IKivActionTarget: "Animation ausführen" runs the animation without holding the sequence.
    void GetActionNames(TStrings *Names) override;
    TPersistentClass GetActionParamsClass(int ActionId) override;
    bool ExecuteAction(int ActionId, TKivActionParams *Params, bool TestOnly) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TKivObject *FKivObject;
    TControl *FAnimateControl = nullptr;
    TKivAnimation FAnimation = animNone;
    TKivAnimator *FAnimator = nullptr;
};
