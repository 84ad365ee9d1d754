#pragma once
// A window-less control that shows a TTopPicture and can reveal it (or take it away) with one
// of 16 timed transitions. A transition runs on a timer: each tick moves Step on by one and
// repaints; a forward run shows steps 1 to StepCount and ends one tick after the full picture,
// a reverse run shows StepCount down to 1 and leaves the control empty.
#include "controls/TopPicture.h"
#include "controls/TransitionFrames.h"
#include "vcl/Controls.h"

#include <QImage>

class TPlayTimer;

class TTransitionImage : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(bool Playing READ Playing WRITE SetPlaying)
    Q_PROPERTY(int Step READ Step WRITE SetStep)
    Q_PROPERTY(int StepCount READ StepCount WRITE SetStepCount)
    Q_PROPERTY(bool Reverse READ Reverse WRITE SetReverse)
    Q_PROPERTY(int StepTime READ StepTime WRITE SetStepTime)
    Q_PROPERTY(TransitionImageTypes::TransitionTypes Transition READ Transition WRITE SetTransition)
    Q_CLASSINFO("default:Transition", "None")
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_CLASSINFO("default:AutoSize", "True")
    Q_PROPERTY(TTopPicture *Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(TMethod OnBeforeStep READ GetOnBeforeStep WRITE SetOnBeforeStep)
    Q_PROPERTY(TMethod OnAfterStep READ GetOnAfterStep WRITE SetOnAfterStep)
    Q_PROPERTY(TMethod OnFinished READ GetOnFinished WRITE SetOnFinished)
public:
    explicit TTransitionImage(TComponent *AOwner = nullptr);
    ~TTransitionImage() override;

    bool Playing() const { return FPlaying; }
    // True starts the transition, false stops it.
    virtual void SetPlaying(bool value);
    int Step() const { return FStep; }
    // Stops a running transition.
    void SetStep(int value);
    int StepCount() const { return FStepCount; }
    void SetStepCount(int value);
    bool Reverse() const { return FReverse; }
    void SetReverse(bool value) { FReverse = value; }
    // Milliseconds per step.
    int StepTime() const { return FStepTime; }
    void SetStepTime(int value);
    TransitionTypes Transition() const { return FTransition; }
    // Stops a running transition.
    void SetTransition(TransitionTypes value);
    // Stores the value; when true, the control takes the size of a picture that is not empty.
    void SetAutoSize(bool value) override;
    TTopPicture *Picture() const { return FPicture; }
    // Copies the picture (and stops a running transition).
    void SetPicture(TTopPicture *value);

    // Starts from the beginning (the end when Reverse); without a transition only reports
    // completion (OnFinished) at once.
    void StartPlaying();
    void StopPlaying();
    // One step of the running transition (the timer calls it).
    void Tick();

    // How far the growing edge of the transition has moved at the current step.
    int OffsetX() const { return FOffsetX; }
    int OffsetY() const { return FOffsetY; }
    // The background with the picture over it, made at the first transition frame (null before).
    const QImage &Composite() const { return FComposite; }
    // The current dissolve frame (null unless dissolving).
    const QImage &Dissolve() const { return FDissolveFrame; }

    KIV_EVENT(TNotifyEvent, OnBeforeStep)
    KIV_EVENT(TNotifyEvent, OnAfterStep)
    KIV_EVENT(TNotifyEvent, OnFinished)

protected:
    void Paint() override;
    // The picture changed: the bitmaps of the transition are made again, the size follows.
    virtual void PictureChanged();

private:
    void PaintTransition();
    void DropBitmaps();
    void MakeComposite();
    void Finish();

    bool FPlaying = false;
    int FStep = 0;
    int FStepCount = 10;
    bool FReverse = false;
    int FStepTime = 100;
    TransitionTypes FTransition = TransitionTypes::None;
    TTopPicture *FPicture;
    TPlayTimer *FTimer = nullptr;
    QImage FComposite;
    QImage FDissolveFrame;
    kiv::TDissolve FDissolve;
    int FOffsetX = 0;
    int FOffsetY = 0;
    bool FPainting = false;
};
