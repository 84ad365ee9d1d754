// Animations of another control: the kinds that act at once, moves and blinks tick by tick,
// stopping, a target that goes away, and the action that runs an animation on the side.
#include "controls/KivAnimation.h"

#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct AnimateFixture
{
    TComponent owner;
    TKivAnimate *animate = new TKivAnimate(&owner);
    TShape *shape = new TShape(&owner);
    int doneCalls = 0;

    AnimateFixture(TKivAnimation kind, QPoint from = {}, QPoint to = {})
    {
        shape->SetBounds(from.x(), from.y(), 20, 20);
        animate->SetBounds(to.x(), to.y(), 28, 28);
        animate->SetAnimation(kind);
        animate->SetAnimateControl(shape);
    }
    bool start()
    {
        return animate->Start([this] { ++doneCalls; });
    }
    TKivAnimatorTimer *timer() const { return qobject_cast<TKivAnimatorTimer *>(animate->Animator()); }
};

// Runs the event loop until Done or a guard time.
void runUntil(const std::function<bool()> &Done, int GuardMs = 5000)
{
    QEventLoop loop;
    QTimer poll, guard;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done())
            loop.quit();
    });
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    guard.start(GuardMs);
    loop.exec();
}

} // namespace

TEST(Animate, ImmediateKindsActAtOnceAndLeaveNothingToWaitFor)
{
    struct Case
    {
        TKivAnimation kind;
        bool startVisible, enabled, withControl, visibleAfter;
    } cases[] = {
        {animShow, false, true, true, true},
        {animHide, true, true, true, false},
        {animNone, false, true, true, false},
        {animShow, false, false, true, false}, // disabled: nothing happens
        {animShow, false, true, false, false}, // no control
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        AnimateFixture f(c.kind);
        EXPECT_EQ(f.animate->Animator()->metaObject(), &TKivAnimator::staticMetaObject);
        f.shape->SetVisible(c.startVisible);
        f.animate->SetEnabled(c.enabled);
        if (!c.withControl)
            f.animate->SetAnimateControl(nullptr);
        EXPECT_FALSE(f.start());
        EXPECT_EQ(f.shape->Visible(), c.visibleAfter);
        // The animate itself hides only when it plays.
        EXPECT_EQ(f.animate->Visible(), !(c.enabled && c.withControl));
        EXPECT_EQ(f.doneCalls, 0);
    }
}

TEST(Animate, MovesTenPixelsAStepAndLandsOnTheTarget)
{
    struct Case
    {
        QPoint from, to;
        QList<int> xs; // Left after each tick; the last tick reports the end
    } cases[] = {
        {{10, 40}, {110, 40}, {20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
        {{50, 50}, {50, 50}, {50}},              // one step onto the same place
        {{0, 0}, {3, 0}, {3}},                   // under 5 pixels: no steps, a jump
        {{0, 0}, {25, 0}, {12, 25}},             // 2.5 steps round to 2 (halves to even)
        {{0, 0}, {35, 0}, {9, 18, 26, 35}},      // 3.5 steps round to 4
        {{100, 100}, {70, 60}, {94, 88, 82, 76, 70}}, // 50 pixels up-left
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 -> %3,%4").arg(c.from.x()).arg(c.from.y()).arg(c.to.x()).arg(c.to.y()).toStdString());
        AnimateFixture f(animMove, c.from, c.to);
        ASSERT_TRUE(f.start());
        TKivAnimatorTimer *timer = f.timer();
        ASSERT_TRUE(timer);
        EXPECT_EQ(timer->Interval(), 50);
        EXPECT_FALSE(f.animate->Visible());
        QList<int> xs;
        while (f.doneCalls == 0 && xs.size() < 50) {
            timer->Tick();
            xs << f.shape->Left();
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(QPoint(f.shape->Left(), f.shape->Top()), c.to);
        EXPECT_EQ(f.doneCalls, 1);
        EXPECT_FALSE(timer->Running());
    }
}

TEST(Animate, MoveRunsOnItsTimerThroughTheEventLoop)
{
    AnimateFixture f(animMove, {0, 0}, {0, 30});
    ASSERT_TRUE(f.start());
    EXPECT_TRUE(f.timer()->Running());
    runUntil([&] { return f.doneCalls > 0; });
    EXPECT_EQ(f.doneCalls, 1);
    EXPECT_EQ(f.shape->Top(), 30);
}

TEST(Animate, BlinkTogglesFourTimesEndsVisibleAndStoppingStillReportsTheEnd)
{
    AnimateFixture f(animBlink);
    ASSERT_TRUE(f.start());
    EXPECT_EQ(f.timer()->Interval(), 300);
    QList<bool> states;
    for (int tick = 1; tick <= 4; ++tick) {
        f.timer()->Tick();
        states << f.shape->Visible();
    }
    EXPECT_EQ(states, QList<bool>({false, true, false, true}));
    EXPECT_EQ(f.doneCalls, 0);
    f.timer()->Tick();
    EXPECT_EQ(f.doneCalls, 1);

    // Stopped after the first toggle: the control stays hidden, the end is still reported.
    AnimateFixture g(animBlink);
    ASSERT_TRUE(g.start());
    g.timer()->Tick();
    g.animate->Stop();
    EXPECT_FALSE(g.shape->Visible());
    EXPECT_EQ(g.doneCalls, 1);
    EXPECT_FALSE(g.timer()->Running());
}

TEST(Animate, AControlDestroyedMidwayEndsTheAnimationWithoutTouchingIt)
{
    AnimateFixture f(animBlink);
    ASSERT_TRUE(f.start());
    delete f.shape;
    EXPECT_EQ(f.animate->AnimateControl(), nullptr);
    runUntil([&] { return f.doneCalls > 0; });
    EXPECT_EQ(f.doneCalls, 1);
}

TEST(Animate, ChangingTheKindReplacesTheAnimator)
{
    AnimateFixture f(animMove);
    EXPECT_TRUE(qobject_cast<TKivAnimatorMove *>(f.animate->Animator()));
    TKivAnimator *move = f.animate->Animator();
    f.animate->SetAnimation(animMove);
    EXPECT_EQ(f.animate->Animator(), move);
    f.animate->SetAnimation(animBlink);
    EXPECT_TRUE(qobject_cast<TKivAnimatorBlink *>(f.animate->Animator()));
    f.animate->SetAnimation(animHide);
    EXPECT_EQ(f.animate->Animator()->metaObject(), &TKivAnimator::staticMetaObject);
}

TEST(Animate, TheActionRunsTheAnimationWithoutACallback)
{
    AnimateFixture f(animMove, {0, 0}, {20, 0});
    TStringList names;
    f.animate->GetActionNames(&names);
    EXPECT_EQ(names.Text().trimmed(), QStringLiteral("Animation ausführen"));
    EXPECT_EQ(f.animate->GetActionParamsClass(0), nullptr);

    EXPECT_FALSE(f.animate->ExecuteAction(1, nullptr, false));
    EXPECT_TRUE(f.animate->ExecuteAction(0, nullptr, true));
    EXPECT_FALSE(f.timer()->Running()); // only checked
    EXPECT_TRUE(f.animate->ExecuteAction(0, nullptr, false));
    EXPECT_TRUE(f.timer()->Running());
    runUntil([&] { return !f.timer()->Running(); });
    EXPECT_EQ(f.shape->Left(), 20);
    EXPECT_EQ(f.doneCalls, 0);
}

// A move that runs as a step keeps the step waiting for its end when the action starts it
// again; a change of its kind ends it where it stands: either way the step's completion comes,
// once, and the page can go on.
TEST(Animate, RunningAgainOrChangingTheKindMidwayStillCompletesTheStep)
{
    AnimateFixture again(animMove, {0, 0}, {60, 0});
    ASSERT_TRUE(again.start());
    runUntil([&] { return again.shape->Left() > 0; });
    EXPECT_TRUE(again.animate->ExecuteAction(0, nullptr, false));
    runUntil([&] { return again.doneCalls > 0; });
    EXPECT_EQ(again.doneCalls, 1);
    EXPECT_EQ(again.shape->Left(), 60);

    AnimateFixture changed(animMove, {0, 0}, {60, 0});
    ASSERT_TRUE(changed.start());
    changed.animate->SetAnimation(animBlink);
    EXPECT_EQ(changed.doneCalls, 1);
    EXPECT_TRUE(qobject_cast<TKivAnimatorBlink *>(changed.animate->Animator()));
    runUntil([] { return false; }, 120);
    EXPECT_EQ(changed.doneCalls, 1);
}
