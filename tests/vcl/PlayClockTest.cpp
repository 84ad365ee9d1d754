// The player's clock: in fast mode timers fire in the order of their due times on a virtual
// clock, as they would at normal speed, and only when the clock's driver moves it on.
#include "vcl/PlayClock.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// Moves the fast clock on until no timer runs or Limit firings happened.
void drive(int limit)
{
    for (int i = 0; i < limit && TPlayClock::FireNext(); ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(PlayClockTest, FastTimersFireInTheOrderOfTheirDueTimes)
{
    TPlayClock::SetFast(true);
    const qint64 start = TPlayClock::Now();
    QObject owner;
    QObject child(&owner);
    TPlayTimer tick(&child);    // every 100 ms
    TPlayTimer once(nullptr);   // once after 250 ms
    once.setSingleShot(true);
    QList<qint64> ticks;
    QList<qint64> onces;
    QObject::connect(&tick, &TPlayTimer::timeout, [&] {
        ticks << TPlayClock::Now() - start;
        if (ticks.size() == 4)
            tick.stop();
    });
    QObject::connect(&once, &TPlayTimer::timeout, [&] { onces << TPlayClock::Now() - start; });
    tick.start(100);
    once.start(250);
    EXPECT_TRUE(TPlayClock::RunningUnder(&owner));
    EXPECT_FALSE(TPlayClock::RunningUnder(&tick));
    // Nothing fires by itself: the clock waits for its driver.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ticks.isEmpty());

    drive(100);
    EXPECT_EQ(ticks, QList<qint64>({100, 200, 300, 400}));
    EXPECT_EQ(onces, QList<qint64>({250}));
    EXPECT_FALSE(tick.isActive());
    EXPECT_FALSE(once.isActive());
    EXPECT_FALSE(TPlayClock::RunningUnder(&owner));

    // Advancing stops at a timer due before the target; a stopped timer never fires.
    once.start(50);
    TPlayClock::AdvanceTo(TPlayClock::Now() + 100);
    EXPECT_EQ(TPlayClock::Now() - start, 400);
    once.stop();
    EXPECT_FALSE(TPlayClock::FireNext());
    TPlayClock::AdvanceTo(TPlayClock::Now() + 100);
    EXPECT_EQ(TPlayClock::Now() - start, 500);
    TPlayClock::SetFast(false);
}

TEST(PlayClockTest, FreedTimersLeaveTheClock)
{
    TPlayClock::SetFast(true);
    const int before = TPlayClock::RunningCount();
    {
        TPlayTimer timer;
        timer.start(10);
        EXPECT_EQ(TPlayClock::RunningCount(), before + 1);
        EXPECT_TRUE(TPlayClock::FireNext()); // fire queued, then the timer goes
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(TPlayClock::RunningCount(), before);
    EXPECT_FALSE(TPlayClock::FireNext());
    TPlayClock::SetFast(false);
}

// A timer running when the mode changes goes on in the new mode instead of waiting on a clock
// nobody drives.
TEST(PlayClockTest, RunningTimersFollowTheSwitch)
{
    TPlayTimer timer;
    int fired = 0;
    QObject::connect(&timer, &TPlayTimer::timeout, [&] { ++fired; });
    timer.setSingleShot(true);
    TPlayClock::SetFast(true);
    timer.start(60000);
    TPlayClock::SetFast(false);
    EXPECT_TRUE(timer.isActive());
    EXPECT_FALSE(TPlayClock::FireNext()); // a real timer now
    TPlayClock::SetFast(true);
    EXPECT_TRUE(TPlayClock::FireNext());
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
    TPlayClock::SetFast(false);
}
