#pragma once
// Page components that exist only for the page's step sequence: TKivPause waits a number of
// seconds and can blink a control meanwhile. The frame keeps one pause of its own for every
// timed wait and blink of a demonstration (SetDuration, Wait-style use).
#include "controls/TopControls.h"
#include "objects/KivObjects.h"

#include "vcl/PlayClock.h"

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
    void SetSeconds(int Value) { FDuration = Value * 1000; }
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
