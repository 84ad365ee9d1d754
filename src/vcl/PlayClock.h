#pragma once
// The player's clock. Every timer that paces what a page shows (pauses, blinks, cursor glides,
// transitions, animations, demonstration typing, narration without sound) is a TPlayTimer, so
// that one switch can run them all without real delay.
//
// At normal speed a TPlayTimer is a QTimer. In fast mode its time is virtual: a started timer is
// only due at Now() + interval on the player's clock, and the clock moves on only when its
// driver (the batch run) fires the next due timer or advances by a span. Timers fire in the
// order of their due times, as at normal speed, so a fast run shows the same states in the same
// order; only the waiting between them is gone.
#include <QObject>
#include <QPointer>
#include <QTimer>

class TPlayClock;

class TPlayTimer : public QObject
{
    Q_OBJECT
public:
    // Owner: the control the timer paces; TPlayClock::RunningUnder asks by it.
    explicit TPlayTimer(QObject *Owner = nullptr);
    ~TPlayTimer() override;

    void setInterval(int Milliseconds);
    int interval() const { return FInterval; }
    void setSingleShot(bool Value) { FSingleShot = Value; }
    bool isSingleShot() const { return FSingleShot; }
    void start();
    void start(int Milliseconds);
    void stop();
    bool isActive() const;
    QObject *owner() const { return FOwner; }

Q_SIGNALS:
    void timeout();

private:
    friend class TPlayClock;
    void fire();

    QTimer FReal;
    QPointer<QObject> FOwner;
    int FInterval = 0;
    bool FSingleShot = false;
    // Fast mode: running, due time on the virtual clock, start order among equal due times.
    bool FFastActive = false;
    qint64 FDue = 0;
    quint64 FOrder = 0;
};

class TPlayClock
{
public:
    // Fast mode switched on or off; timers running at the switch start again on the new clock.
    static bool Fast();
    static void SetFast(bool Value);
    // Milliseconds on the player's clock: real time at normal speed, virtual time in fast mode.
    static qint64 Now();
    // Number of play timers running now.
    static int RunningCount();
    // True while a play timer whose owner is Root or lies below it (QObject parents) runs.
    static bool RunningUnder(const QObject *Root);

    // Fast mode: the due time of the earliest running timer, or -1 when none runs.
    static qint64 NextDue();
    // Fast mode: moves the clock to the earliest due timer and fires it from the event queue
    // (never inside the caller's stack); false when no timer runs.
    static bool FireNext();
    // Fast mode: moves the clock forward to Time when no running timer is due before it.
    static void AdvanceTo(qint64 Time);

private:
    static TPlayTimer *EarliestFast();
};
