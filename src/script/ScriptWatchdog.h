#pragma once
// Stops a script that does not return: a thread of its own waits for the deadline of the
// script call running on the UI thread and, when the call is still running then, interrupts
// the engine. Only the time the script itself runs counts: while a script waits for the
// learner (a message box), the watchdog is paused.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TScriptWatchdog
{
public:
    // Interrupt is called on the watchdog's thread (QJSEngine::setInterrupted may be).
    explicit TScriptWatchdog(std::function<void()> Interrupt);
    ~TScriptWatchdog();
    TScriptWatchdog(const TScriptWatchdog &) = delete;
    TScriptWatchdog &operator=(const TScriptWatchdog &) = delete;

    // Starts the count for a script call (from now, Limit long) and stops it.
    void Arm(std::chrono::milliseconds Limit);
    void Disarm();
    // True when the last armed count ran out (cleared by Arm).
    bool Fired() const;

private:
    void run();

    std::function<void()> FInterrupt;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::chrono::steady_clock::time_point FDeadline;
    bool FArmed = false;
    bool FFired = false;
    bool FQuit = false;
    std::thread FThread;
};
