/*
 * Drives every play timer from one process-wide clock that runs in one of two modes. In real mode
 * each timer runs its QTimer. In fast mode no time passes by itself: each running timer has a due
 * time on the virtual clock and a start order, and FireNext or AdvanceTo move the clock forward.
 * Running lists the started timers of both modes. start appends a timer to it, and stop, the
 * firing of a single-shot timer and the destructor remove it. Among fast timers the earliest (due,
 * order) pair fires next, so equal due times fire in start order.
 */
#include "PlayClock.h"

#include <QElapsedTimer>
#include <QList>

#include <algorithm>

namespace {

// Virtual is the fast clock in milliseconds. NextOrder counts up for each fast start. FirePending
// is set while a FireNext call is queued and not yet run.
struct ClockState {
    bool Fast = false;
    qint64 Virtual = 0;
    quint64 NextOrder = 1;
    bool FirePending = false;
    QList<TPlayTimer *> Running; // running timers of both modes
    QElapsedTimer Real;
};

ClockState &clockState()
{
    static ClockState state;
    // Real starts on first use of the state, so real time counts from the first call to any clock
    // or timer function.
    if (!state.Real.isValid())
        state.Real.start();
    return state;
}

bool isBelow(const QObject *object, const QObject *root)
{
    for (; object; object = object->parent())
        if (object == root)
            return true;
    return false;
}

} // namespace

TPlayTimer::TPlayTimer(QObject *Owner) : FOwner(Owner)
{
    connect(&FReal, &QTimer::timeout, this, [this] {
        // A single-shot real timer leaves Running before timeout is emitted, so handlers already
        // see it as stopped.
        if (FReal.isSingleShot())
            clockState().Running.removeOne(this);
        Q_EMIT timeout();
    });
}

TPlayTimer::~TPlayTimer()
{
    clockState().Running.removeOne(this);
}

void TPlayTimer::setInterval(int Milliseconds)
{
    // Negative intervals become 0.
    FInterval = std::max(0, Milliseconds);
    FReal.setInterval(FInterval);
}

void TPlayTimer::start(int Milliseconds)
{
    setInterval(Milliseconds);
    start();
}

void TPlayTimer::start()
{
    // Stopping first keeps each timer in Running at most once and gives a restart a new due time
    // and order.
    stop();
    ClockState &state = clockState();
    state.Running.append(this);
    if (state.Fast) {
        FFastActive = true;
        // Example: Virtual 1000 and interval 250 give due 1250.
        FDue = state.Virtual + FInterval;
        FOrder = state.NextOrder++;
        return;
    }
    FReal.setSingleShot(FSingleShot);
    FReal.start();
}

void TPlayTimer::stop()
{
    FReal.stop();
    FFastActive = false;
    clockState().Running.removeOne(this);
}

bool TPlayTimer::isActive() const
{
    return FFastActive || FReal.isActive();
}

void TPlayTimer::fire()
{
    if (!FFastActive)
        return;
    ClockState &state = clockState();
    // Taking the max means the clock never runs backwards when a timer fires late.
    state.Virtual = std::max(state.Virtual, FDue);
    if (FSingleShot) {
        FFastActive = false;
        state.Running.removeOne(this);
    } else {
        // A repeating timer's next due time counts from the moment it fired and takes a new order,
        // behind timers already waiting at the same time.
        FDue = state.Virtual + FInterval;
        FOrder = state.NextOrder++;
    }
    Q_EMIT timeout();
}

// ---------------------------------------------------------------------------------------------

bool TPlayClock::Fast()
{
    return clockState().Fast;
}

void TPlayClock::SetFast(bool Value)
{
    ClockState &state = clockState();
    if (Value == state.Fast)
        return;
    if (Value)
        state.Virtual = state.Real.elapsed();
    state.Fast = Value;
    // Running timers go over to the other clock with a fresh interval, so none is left behind
    // on a clock that no longer moves.
    for (TPlayTimer *timer : QList<TPlayTimer *>(state.Running))
        timer->start();
}

qint64 TPlayClock::Now()
{
    const ClockState &state = clockState();
    return state.Fast ? state.Virtual : state.Real.elapsed();
}

int TPlayClock::RunningCount()
{
    return int(clockState().Running.size());
}

bool TPlayClock::RunningUnder(const QObject *Root)
{
    if (!Root)
        return false;
    for (const TPlayTimer *timer : std::as_const(clockState().Running))
        if (isBelow(timer->owner(), Root))
            return true;
    return false;
}

TPlayTimer *TPlayClock::EarliestFast()
{
    TPlayTimer *best = nullptr;
    for (TPlayTimer *timer : std::as_const(clockState().Running))
        if (timer->FFastActive && (!best || std::pair(timer->FDue, timer->FOrder) < std::pair(best->FDue, best->FOrder)))
            best = timer;
    return best;
}

qint64 TPlayClock::NextDue()
{
    const TPlayTimer *timer = EarliestFast();
    return timer ? timer->FDue : -1;
}

bool TPlayClock::FireNext()
{
    // While a fire is queued, no second one is queued, but the result still reports work pending.
    if (clockState().FirePending)
        return true;
    TPlayTimer *timer = EarliestFast();
    if (!timer)
        return false;
    clockState().FirePending = true;
    // The clock moves at once, so a second call before the queue ran does not fire it twice.
    clockState().Virtual = std::max(clockState().Virtual, timer->FDue);
    const quint64 order = timer->FOrder;
    // QPointer turns to null if the timer is freed before the queued call runs.
    QTimer::singleShot(0, [timer = QPointer<TPlayTimer>(timer), order] {
        clockState().FirePending = false;
        // Freed, stopped or restarted meanwhile: that start counts, not this one.
        if (timer && timer->FFastActive && timer->FOrder == order)
            timer->fire();
    });
    return true;
}

void TPlayClock::AdvanceTo(qint64 Time)
{
    const qint64 due = NextDue();
    // Refuses to skip past a pending fast timer. With one due at 300, AdvanceTo(400) does nothing,
    // while AdvanceTo(300) moves the clock to 300 without firing the timer.
    if (due >= 0 && due < Time)
        return;
    clockState().Virtual = std::max(clockState().Virtual, Time);
}
