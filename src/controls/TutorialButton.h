#pragma once
// The tutorial button: a button that is a step of its page's sequence. In presentation mode it
// demonstrates itself (highlight frame, the simulated cursor gliding to it, hot and pressed
// looks), in exercise mode the sequence can wait at it for the learner's click, which it
// accepts only with the expected mouse button and click count, and in solution mode it
// demonstrates itself and then clicks.
#include "controls/ControlServices.h"
#include "controls/KivButton.h"

#include <QPointer>

class TShape;

// Bits of TKivButtonKivOptions::Flags.
enum : int {
    kofHighlight = 0x1,          // demonstration: a highlight frame around the button
    kofExerciseWait = 0x8,       // exercise mode: the page sequence waits at this button
    kofFocusAfterClick = 0x10,   // exercise mode: after the learner's click, focus away and disable
    kofBlinkHighlight = 0x20,    // with kofHighlight: blink the frame and wait for it
    kofHideHighlight = 0x40,     // demonstration: hide the frame at the end
    kofSolutionClick = 0x80,     // solution mode: demonstrate, then click
    kofMoveCursor = 0x100,       // demonstration: glide the cursor here, show the hot look
    kofPress = 0x200,            // demonstration: show the pressed look, release, auto-select
    kofDelayedPress = 0x8000,    // demonstration: wait a second, then show the pressed look
};

class TKivButtonKivOptions : public TPersistent
{
    Q_OBJECT
    Q_PROPERTY(int Flags READ Flags WRITE SetFlags)
    Q_CLASSINFO("default:Flags", "0")
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_CLASSINFO("default:Cursor", "0")
public:
    explicit TKivButtonKivOptions(QObject *parent = nullptr);

    int Flags() const { return FFlags; }
    void SetFlags(int Value) { FFlags = Value; }
    bool Has(int Flag) const { return (FFlags & Flag) != 0; }
    // The cursor type of the click: the expected mouse button and click count.
    int Cursor() const { return FCursor; }
    void SetCursor(int Value) { FCursor = Value; }

    void Assign(TPersistent *Source) override;

private:
    int FFlags = 0;
    int FCursor = 0;
};

class TTutorialButton : public TKivButton, public IKivTutorialStep
{
    Q_OBJECT
    Q_PROPERTY(TKivButtonKivOptions *KivOptions READ KivOptions WRITE SetKivOptions)
public:
    explicit TTutorialButton(TComponent *AOwner = nullptr);
    ~TTutorialButton() override;

    TKivButtonKivOptions *KivOptions() const { return FKivOptions; }
    void SetKivOptions(TKivButtonKivOptions *Value) { FKivOptions->Assign(Value); }

    // IKivTutorialStep: true while the page must wait for this button.
    bool RunStep(TKivPlayMode PlayMode, const TKivDoneProc &Done) override;

    // Only the click of the cursor type: its mouse button and, unless it has none, its count.
    bool AcceptClick(int ClickCount, TMouseButton Button) override;
    bool IsDemonstrable() const override { return FKivOptions->Has(kofSolutionClick); }
    // In exercise mode with kofFocusAfterClick the button gives the focus to the player window
    // and disables itself after its click.
    void Click() override;

    // The demonstration's position (0 before the first step, 9 at its end).
    int DemoStep() const { return FDemo.Step(); }
    TShape *HighlightShape() const { return FHighlightShape; }

private:
    // One step; true when it started a service that calls back.
    bool RunDemoStep(int Step);

    TKivButtonKivOptions *FKivOptions;
    TKivPlayMode FDemoMode = tpmNormal;
    TKivDoneProc FDone;
    TDemonstrationRun FDemo;
    QPointer<TShape> FHighlightShape;
};
