#pragma once
// Marking elements of tutorial pages: a shape (frame, rounded frame, ellipse) that points at
// something on the screenshot, a box that blinks as a step of the page sequence, and an inert
// placeholder control.
#include "objects/KivObjects.h"
#include "vcl/ExtCtrls.h"
#include "vcl/PlayClock.h"

// A shape with a tutorial object. New shapes look like the frame's highlight marks: a yellow
// pen of width 3 around a clear inside.
class TKivShape : public TShape, public IKivObjectHolder
{
    Q_OBJECT
    Q_PROPERTY(TKivObject *KivObject READ GetKivObject)
public:
    explicit TKivShape(TComponent *AOwner = nullptr);

    TKivObject *GetKivObject() const override { return FKivObject; }
    void SetKivObject(TKivObject *Value) override { FKivObject->Assign(Value); }

    void Loaded() override;

protected:
    // A pen of width 0 draws in the brush colour, so a clear shape without pen draws nothing.
    void Paint() override;

private:
    TKivObject *FKivObject;
};

// A shape that blinks BlinkCount times, 300 ms a toggle, as a step of the page sequence. An
// odd count leaves it hidden.
class TKivBox : public TKivShape, public IKivRunnable
{
    Q_OBJECT
    Q_PROPERTY(int BlinkCount READ BlinkCount WRITE SetBlinkCount)
    Q_CLASSINFO("default:BlinkCount", "0")
public:
    static constexpr int BlinkInterval = 300;

    explicit TKivBox(TComponent *AOwner = nullptr);
    ~TKivBox() override;

    int BlinkCount() const { return FBlinkCount; }
    void SetBlinkCount(int Value) { FBlinkCount = Value; }
    bool Running() const { return FTimer.isActive(); }

    // IKivRunnable: false when disabled or with nothing to blink; Done follows the last toggle.
    bool Start(const TKivDoneProc &Done) override;
    // Stops without calling Done.
    void Stop() override;

private:
    void Tick();

    TPlayTimer FTimer;
    int FBlinkCount = 0;
    int FTickNo = 0;
    TKivDoneProc FOnDone;
};

// A windowed placeholder without properties of its own; it only has to load and paint as its
// base does.
class TKivDummy : public TCustomControl
{
    Q_OBJECT
public:
    explicit TKivDummy(TComponent *AOwner = nullptr) : TCustomControl(AOwner) {}
};
