// Tutorial buttons: which clicks they accept, what each play mode does with the step, the
// demonstration's order of states (through the event loop) and the learner's click in exercise
// mode.
#include "controls/ControlServices.h"
#include "controls/KivCursor.h"
#include "controls/TutorialButton.h"
#include "RecordingStepFrame.h"

#include "support/TestSupport.h"
#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>

namespace {

struct ButtonFixture
{
    ButtonFixture()
    {
        Frame.SetBounds(0, 0, 300, 200);
        Button = new TTutorialButton(&Frame);
        Button->SetParent(&Frame);
        Button->SetBounds(100, 50, 40, 20);
        Frame.WaitState = [this] {
            QString s;
            if (Button->Hot())
                s += QStringLiteral(" hot");
            if (Button->Down())
                s += QStringLiteral(" down");
            return s;
        };
    }
    TRecordingStepFrame Frame;
    TTutorialButton *Button;
};

} // namespace

TEST(TutorialButton, AcceptsOnlyTheClickOfItsCursorType)
{
    struct Case {
        int Cursor, Count;
        TMouseButton Button;
        bool Accepted;
    };
    const Case cases[] = {
        {1, 1, mbLeft, true},    // curClick1
        {1, 2, mbLeft, false},   {1, 1, mbRight, false},
        {2, 2, mbLeft, true},    // curClick2
        {2, 1, mbLeft, false},
        {7, 3, mbLeft, true},    // curClick3
        {7, 2, mbLeft, false},
        {8, 1, mbRight, true},   // curClickR
        {8, 1, mbLeft, false},
        {0, 3, mbLeft, true},    // no click: any count of the left button
        {0, 1, mbRight, false},
        {99, 2, mbLeft, true},   // outside the table: entry 0
    };
    TTutorialButton b;
    TKivButton plain;
    for (const Case &c : cases) {
        b.KivOptions()->SetCursor(c.Cursor);
        EXPECT_EQ(b.AcceptClick(c.Count, c.Button), c.Accepted) << c.Cursor << " " << c.Count;
        EXPECT_TRUE(plain.AcceptClick(c.Count, c.Button));
    }
}

// What RunStep answers (does the sequence wait?) by play mode and flags, and how it leaves the
// button.
TEST(TutorialButton, RunStepWaitsByModeAndFlags)
{
    struct Case {
        TKivPlayMode Mode;
        int Flags;
        bool Waits, Interactive;
    };
    const Case cases[] = {
        {tpmNormal, kofExerciseWait | kofSolutionClick, false, true},
        {tpmPresentation, 0, true, false},
        {tpmExercise, 0, false, true},
        {tpmExercise, kofExerciseWait, true, true},
        {tpmSolution, kofExerciseWait, false, false},
        {tpmSolution, kofSolutionClick, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Mode) * 1000 + c.Flags);
        ButtonFixture f;
        f.Frame.Mode = c.Mode;
        f.Button->KivOptions()->SetFlags(c.Flags);
        f.Button->SetEnabled(false);
        f.Button->SetInteractive(!c.Interactive);
        EXPECT_EQ(f.Button->RunStep(c.Mode, [] {}), c.Waits);
        EXPECT_TRUE(f.Button->Enabled());
        EXPECT_EQ(f.Button->Interactive(), c.Interactive);
        EXPECT_TRUE(kivtest::pumpUntil([&] { return !c.Waits || f.Button->DemoStep() == 9 || c.Mode == tpmExercise; }, 5000));
    }
    // Outside a page frame a presentation has nothing to demonstrate with.
    TTutorialButton alone;
    EXPECT_FALSE(alone.RunStep(tpmPresentation, [] {}));
    EXPECT_EQ(alone.DemoStep(), 0);
}

// Every demonstration bit: the frame's services in their order, with the button's look at
// each wait, and the sequence going on at the end.
TEST(TutorialButton, DemonstrationRunsItsStepsInOrder)
{
    ButtonFixture f;
    f.Button->KivOptions()->SetFlags(kofHighlight | kofBlinkHighlight | kofHideHighlight | kofMoveCursor | kofPress |
                                      kofDelayedPress);
    f.Button->KivOptions()->SetCursor(2);
    f.Button->SetAutoSelect(true);
    bool done = false;
    ASSERT_TRUE(f.Button->RunStep(tpmPresentation, [&] {
        f.Frame.Log << QStringLiteral("done");
        done = true;
    }));
    ASSERT_TRUE(kivtest::pumpUntil([&] { return done; }, 5000));
    EXPECT_EQ(f.Frame.Log, QStringList({
                               "wait 10",
                               "mark",
                               "blink 96,46 48x28",
                               "glide 120,60 type 2",
                               "wait 500 hot",
                               "wait 1000 hot",
                               "wait 500 hot down",
                               "wait 500 hot down",
                               "done",
                           }));
    EXPECT_FALSE(f.Button->Hot());
    EXPECT_FALSE(f.Button->Down());
    EXPECT_TRUE(f.Button->Selected());
    ASSERT_TRUE(f.Button->HighlightShape());
    EXPECT_FALSE(f.Button->HighlightShape()->Visible());
    EXPECT_EQ(f.Button->DemoStep(), 9);

    // Without bits the demonstration only waits its start and goes on.
    ButtonFixture bare;
    done = false;
    bare.Button->RunStep(tpmPresentation, [&] { done = true; });
    ASSERT_TRUE(kivtest::pumpUntil([&] { return done; }, 5000));
    EXPECT_EQ(bare.Frame.Log, QStringList({"wait 10"}));
    EXPECT_FALSE(bare.Button->HighlightShape());
}

// A button inside a bordered panel is marked and reached where it is seen on the page, not at
// its Left/Top, which count from the panel.
TEST(TutorialButton, DemonstrationFindsAButtonInsideAPanel)
{
    TRecordingStepFrame frame;
    frame.SetBounds(0, 0, 300, 200);
    auto *panel = new TPanel(&frame);
    panel->SetParent(&frame);
    panel->SetBorderStyle(bsSingle);
    panel->SetBounds(40, 30, 200, 120);
    auto *button = new TTutorialButton(&frame);
    button->SetParent(panel);
    button->SetBounds(10, 5, 40, 20);
    button->KivOptions()->SetFlags(kofHighlight | kofBlinkHighlight | kofMoveCursor);
    const int inset = panel->NonClientInset();
    ASSERT_GT(inset, 0);
    bool done = false;
    ASSERT_TRUE(button->RunStep(tpmPresentation, [&] { done = true; }));
    ASSERT_TRUE(kivtest::pumpUntil([&] { return done; }, 5000));
    EXPECT_TRUE(frame.Log.contains(QStringLiteral("blink %1,%2 48x28").arg(46 + inset).arg(31 + inset))) << frame.Log.join(' ').toStdString();
    EXPECT_TRUE(frame.Log.contains(QStringLiteral("glide %1,%2 type 0").arg(70 + inset).arg(45 + inset))) << frame.Log.join(' ').toStdString();
}

// In solution mode the demonstration ends with the button's own click instead of the sequence.
TEST(TutorialButton, SolutionModeDemonstratesThenClicks)
{
    ButtonFixture f;
    f.Frame.Mode = tpmSolution;
    f.Button->KivOptions()->SetFlags(kofSolutionClick | kofPress);
    int clicks = 0;
    f.Button->OnClick() = [&](TObject *) { ++clicks; };
    bool sequenceOn = false;
    ASSERT_TRUE(f.Button->RunStep(tpmSolution, [&] { sequenceOn = true; }));
    ASSERT_TRUE(kivtest::pumpUntil([&] { return clicks > 0; }, 5000));
    EXPECT_EQ(f.Frame.Log, QStringList({"wait 500 down"}));
    EXPECT_FALSE(sequenceOn);
    EXPECT_FALSE(f.Button->Down());
}

// The learner's accepted click in exercise mode: focus to the player and the button disabled,
// when the flag asks for it.
TEST(TutorialButton, ExerciseClickGivesFocusAwayAndDisables)
{
    for (int flags : {int(kofExerciseWait), kofExerciseWait | kofFocusAfterClick}) {
        ButtonFixture f;
        f.Frame.Mode = tpmExercise;
        f.Button->KivOptions()->SetFlags(flags);
        f.Button->KivOptions()->SetCursor(2); // double click
        int focus = 0;
        ControlServices().FocusPlayer = [&] { ++focus; };
        int clicks = 0;
        f.Button->OnClick() = [&](TObject *) { ++clicks; };
        ASSERT_TRUE(f.Button->RunStep(tpmExercise, [] {}));
        f.Button->Perform(WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
        f.Button->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 5));
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(f.Button->Enabled());
        f.Button->Perform(WM_LBUTTONDBLCLK, 0, MakeLParam(5, 5));
        f.Button->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 5));
        EXPECT_EQ(clicks, 1);
        const bool focusAway = flags & kofFocusAfterClick;
        EXPECT_EQ(focus, focusAway ? 1 : 0);
        EXPECT_EQ(f.Button->Enabled(), !focusAway);
        ControlServices() = TKivControlServices();
        QCoreApplication::processEvents();
    }
}
