/*
 * Stops a script call that runs past its deadline by calling an interrupt callback from a
 * background thread. The thread sleeps on the condition variable until Arm sets a deadline, then
 * waits until that deadline. If the count is still armed when the deadline passes, the thread
 * disarms it, sets Fired and calls the callback with the mutex held. The destructor sets the quit
 * flag and joins the thread.
 */
#include "script/ScriptWatchdog.h"

TScriptWatchdog::TScriptWatchdog(std::function<void()> Interrupt)
    : FInterrupt(std::move(Interrupt)), FThread([this] { run(); })
{
}

TScriptWatchdog::~TScriptWatchdog()
{
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TScriptWatchdog::Arm(std::chrono::milliseconds Limit)
{
    {
        std::lock_guard lock(FMutex);
        FDeadline = std::chrono::steady_clock::now() + Limit;
        FArmed = true;
        FFired = false;
    }
    FWake.notify_all();
}

void TScriptWatchdog::Disarm()
{
    {
        std::lock_guard lock(FMutex);
        FArmed = false;
    }
    FWake.notify_all();
}

bool TScriptWatchdog::Fired() const
{
    std::lock_guard lock(FMutex);
    return FFired;
}

void TScriptWatchdog::run()
{
    std::unique_lock lock(FMutex);
    while (!FQuit) {
        if (!FArmed) {
            FWake.wait(lock);
            continue;
        }
        // wait_until also returns when Arm or Disarm wakes the thread, so the test of FArmed and
        // the clock makes a disarm or a later deadline loop again instead of firing.
        if (FWake.wait_until(lock, FDeadline) == std::cv_status::timeout && FArmed
            && std::chrono::steady_clock::now() >= FDeadline) {
            FArmed = false;
            FFired = true;
            FInterrupt();
        }
    }
}
