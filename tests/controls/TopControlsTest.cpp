// Pauses driven through the event loop, page components that take no room, and transparent
// windowed controls.
#include "controls/KivAnimation.h"
#include "controls/TopControls.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/WindowHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <climits>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until Done is set (or a generous guard time passed); the elapsed time.
qint64 runUntil(const bool &Done, int GuardMs = 5000)
{
    // Polls every millisecond and leaves the loop when Done turns true or GuardMs has passed. Done
    // is read by reference, so callbacks that run inside the loop can set it.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done || clock.elapsed() > GuardMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return clock.elapsed();
}

} // namespace

// Defaults are a 1-second pause and normal presentation visibility. Two seconds read back as 2000
// ms.
TEST(Pause, BlinksItsControlAndEndsAfterItsDuration)
{
    TComponent owner;
    auto *pause = new TKivPause(&owner);
    auto *shape = new TShape(&owner);
    EXPECT_EQ(pause->Seconds(), 1);
    EXPECT_EQ(pause->GetKivObject()->VisibleMode(), tvmNormalPresentation);
    pause->SetSeconds(2);
    EXPECT_EQ(pause->Duration(), 2000);
    // Shortened for the test: 400 ms with three toggles, a tick every 100 ms.
    pause->SetDuration(400);
    pause->SetBlinkControl(shape);
    pause->SetBlinkCount(3);
    QList<bool> states;
    QElapsedTimer clock;
    bool done = false;
    qint64 doneAt = 0;
    ASSERT_TRUE(pause->Start([&] {
        done = true;
        doneAt = clock.elapsed();
    }));
    // The clock starts after Start returns, so doneAt measures from the start of the pause.
    clock.start();
    // The pause control itself is hidden while it runs.
    EXPECT_FALSE(pause->Visible());
    // Record every visibility change of the blinking control.
    QTimer watch;
    bool last = shape->Visible();
    // Samples the shape's visibility every millisecond and records only the changes. Three toggles
    // therefore give false, true, false, and the shape ends hidden.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shape->Visible() != last) {
            last = shape->Visible();
            states << last;
        }
    });
    watch.start(1);
    runUntil(done);
    ASSERT_TRUE(done);
    EXPECT_EQ(states, QList<bool>({false, true, false}));
    EXPECT_FALSE(shape->Visible());
    EXPECT_EQ(pause->TickNo(), 4);
    // Four ticks of 100 ms (timers may fire a little early, never much).
    EXPECT_GE(doneAt, 360);
    EXPECT_FALSE(pause->Running());
}

// With no blink count, the pause runs a single tick and leaves the control visible.
TEST(Pause, WithoutBlinksItWaitsAndNeverTouchesTheControl)
{
    TComponent owner;
    auto *pause = new TKivPause(&owner);
    auto *shape = new TShape(&owner);
    pause->SetDuration(50);
    pause->SetBlinkControl(shape);
    bool done = false;
    ASSERT_TRUE(pause->Start([&] { done = true; }));
    runUntil(done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(shape->Visible());
    EXPECT_EQ(pause->TickNo(), 1);
}

// A negative blink count, or a disabled pause, makes Start return false. The callback is never
// called in either case.
TEST(Pause, DisabledNegativeStoppedAndFreedControls)
{
    TComponent owner;
    auto *pause = new TKivPause(&owner);
    int calls = 0;
    pause->SetBlinkCount(-1);
    EXPECT_FALSE(pause->Start([&] { ++calls; }));
    pause->SetBlinkCount(0);
    pause->SetEnabled(false);
    EXPECT_FALSE(pause->Start([&] { ++calls; }));
    pause->SetEnabled(true);

    // Stopping calls nothing.
    pause->SetDuration(20);
    ASSERT_TRUE(pause->Start([&] { ++calls; }));
    // Stop ends a running pause before its 20 ms are up. The loop then runs for its full 80 ms
    // guard, so a late callback would show up as calls > 0.
    pause->Stop();
    bool never = false;
    runUntil(never, 80);
    EXPECT_EQ(calls, 0);

    // A blink control that goes away is dropped.
    auto *shape = new TShape(&owner);
    pause->SetBlinkControl(shape);
    // Deleting the control clears the pause's reference to it. A pause with blinks but no control
    // still finishes.
    delete shape;
    EXPECT_EQ(pause->BlinkControl(), nullptr);
    pause->SetBlinkCount(2);
    bool done = false;
    ASSERT_TRUE(pause->Start([&] { done = true; }));
    runUntil(done);
    EXPECT_TRUE(done);
}

// Seconds as stored: a value whose milliseconds an int cannot hold waits as long as one can,
// rather than wrapping round into a wait that is over at once.
TEST(Pause, SecondsBeyondWhatMillisecondsHoldWaitTheLongestTheyCan)
{
    // 90 s gives 90000 ms. 3,000,000 s times 1000 exceeds INT_MAX, so Duration is capped at
    // INT_MAX and Seconds reads back INT_MAX / 1000. INT_MIN seconds is kept as INT_MIN.
    TKivPause pause;
    pause.SetSeconds(90);
    EXPECT_EQ(pause.Duration(), 90000);
    pause.SetSeconds(3000000);
    EXPECT_EQ(pause.Duration(), INT_MAX);
    EXPECT_EQ(pause.Seconds(), INT_MAX / 1000);
    pause.SetSeconds(INT_MIN);
    EXPECT_EQ(pause.Duration(), INT_MIN);
}

// Start is called again from inside the completion callback. Each round must run to its end, three
// in all.
TEST(Pause, TheCallbackMayStartThePauseAgain)
{
    TComponent owner;
    auto *pause = new TKivPause(&owner);
    pause->SetDuration(10);
    int rounds = 0;
    bool done = false;
    std::function<void()> again = [&] {
        if (++rounds < 3)
            pause->Start(again);
        else
            done = true;
    };
    ASSERT_TRUE(pause->Start(again));
    runUntil(done);
    EXPECT_EQ(rounds, 3);
}

// The component sits on the form with a size until the first paint. After that it is 0 by 0, but
// it keeps its position.
TEST(ComponentControl, TakesNoRoomOnceItWasPainted)
{
    TForm form;
    form.SetBorderStyle(bsNone);
    form.SetPosition(poDesigned);
    form.SetBounds(0, 0, 100, 100);
    auto *pause = new TKivPause(&form);
    pause->SetParent(&form);
    pause->SetBounds(30, 40, 28, 28);
    EXPECT_EQ(pause->Width(), 28);
    form.Show();
    form.Update();
    EXPECT_EQ(pause->Width(), 0);
    EXPECT_EQ(pause->Height(), 0);
    EXPECT_EQ(pause->Left(), 30);
    EXPECT_EQ(pause->Top(), 40);
}

namespace {

// SetTransparent is protected in TTopTransControl. The using-declaration makes it callable here.
class TTransPanel : public TTopTransControl
{
public:
    using TTopTransControl::SetTransparent;
    using TTopTransControl::TTopTransControl;
};

} // namespace

// Other tests may have left controls registered, so counts are compared against before. The
// manager's watching is expected to stop only when no registrations remain.
TEST(Transparency, RegistrationFollowsTheTransparentControls)
{
    auto &manager = TTopTransObjectManager::Instance();
    const int before = manager.Count();
    auto *a = new TTransPanel();
    auto *b = new TTransPanel();
    a->SetTransparent(true);
    b->SetTransparent(true);
    EXPECT_TRUE(manager.Watching());
    EXPECT_EQ(manager.Count(), before + 2);
    b->SetTransparent(false);
    EXPECT_FALSE(manager.IsRegistered(b));
    // Deleting a transparent control removes its registration.
    delete a;
    EXPECT_EQ(manager.Count(), before);
    if (before == 0) {
        EXPECT_FALSE(manager.Watching());
    }
    delete b;
}

TEST(Transparency, ATransparentControlShowsWhatLiesBehindIt)
{
    TForm form;
    form.SetBorderStyle(bsNone);
    form.SetPosition(poDesigned);
    form.SetBounds(0, 0, 100, 100);
    form.SetColor(clYellow);
    auto *below = new TShape(&form);
    below->SetParent(&form);
    below->SetBounds(0, 0, 50, 100);
    below->Brush()->SetColor(clRed);
    below->Pen()->SetStyle(psClear);
    auto *panel = new TTransPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(25, 25, 50, 50);
    panel->SetTransparent(true);
    form.Show();
    form.Update();
    // (30,30) lies in the panel over the red shape, and (70,30) lies in the panel over the yellow
    // form. Both must show what lies behind.
    const QImage &buffer = form.Host()->Buffer();
    EXPECT_EQ(QRgbToColor(buffer.pixel(30, 30)), clRed);
    EXPECT_EQ(QRgbToColor(buffer.pixel(70, 30)), clYellow);
    // A change behind it shows through at the next paint.
    below->Brush()->SetColor(clBlue);
    form.Update();
    EXPECT_EQ(QRgbToColor(form.Host()->Buffer().pixel(30, 30)), clBlue);

    // The captured background holds the parent without the control itself.
    TTopTransObject *trans = panel->GetTransObject();
    // The captured image uses panel coordinates, so (5,5) is form (30,30) and (45,5) is form
    // (70,30).
    trans->CaptureBackground();
    ASSERT_NE(trans->Background(), nullptr);
    EXPECT_FALSE(trans->NeedsCapture());
    EXPECT_EQ(QRgbToColor(trans->Background()->Image().pixel(5, 5)), clBlue);
    EXPECT_EQ(QRgbToColor(trans->Background()->Image().pixel(45, 5)), clYellow);
    // Moving marks it stale; switching transparency drops it.
    panel->SetBounds(30, 25, 50, 50);
    EXPECT_TRUE(trans->NeedsCapture());
    // Once transparency is off, the background is dropped and the panel paints its own face.
    // (35,30) then no longer shows the blue shape.
    panel->SetTransparent(false);
    EXPECT_EQ(trans->Background(), nullptr);
    form.Update();
    EXPECT_NE(QRgbToColor(form.Host()->Buffer().pixel(35, 30)), clBlue);
}

TEST(Transparency, ChangesConcernOnlyRelatedControlsBelow)
{
    TForm form;
    form.SetBorderStyle(bsNone);
    form.SetPosition(poDesigned);
    form.SetBounds(0, 0, 200, 200);
    auto *lower = new TPanel(&form);
    lower->SetParent(&form);
    lower->SetBounds(0, 0, 100, 100);
    auto *trans = new TTransPanel(&form);
    trans->SetParent(&form);
    trans->SetBounds(50, 50, 50, 50);
    trans->SetTransparent(true);
    auto *upper = new TPanel(&form);
    upper->SetParent(&form);
    upper->SetBounds(60, 60, 100, 100);
    auto *away = new TPanel(&form);
    away->SetParent(&form);
    away->SetBounds(150, 0, 40, 40);
    form.Show();
    // A change matters only to a transparent control lying above it. That holds for an overlapping
    // control lower in the z-order and for the parent form, but not for a control above, one that
    // doesn't overlap, or the control itself.
    EXPECT_TRUE(TTopTransObjectManager::Affects(lower, trans, QRect(), false));
    EXPECT_TRUE(TTopTransObjectManager::Affects(&form, trans, QRect(), false));
    EXPECT_FALSE(TTopTransObjectManager::Affects(upper, trans, QRect(), false)); // lies above
    EXPECT_FALSE(TTopTransObjectManager::Affects(away, trans, QRect(), false));  // no overlap
    EXPECT_FALSE(TTopTransObjectManager::Affects(trans, trans, QRect(), false));
    // A hidden transparent control is affected by nothing.
    trans->SetVisible(false);
    EXPECT_FALSE(TTopTransObjectManager::Affects(lower, trans, QRect(), false));
}
