#include "exercises/JetReadingThread.h"

#include "exercises/JetImport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the worker and the waiting thread share; the worker keeps it alive after a cancel.
struct TJetReading {
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Done{false};
    std::mutex Lock;
    // The waiting thread's dispatcher, woken when the result is there; null once nobody waits.
    QAbstractEventDispatcher *Waiter = nullptr;
    QByteArray Result;
    std::exception_ptr Failure;
};

std::vector<std::shared_ptr<TJetReading>> &runningReadings()
{
    static std::vector<std::shared_ptr<TJetReading>> readings;
    return readings;
}

void runReading(const std::shared_ptr<TJetReading> &reading, const QByteArray &fileBytes)
{
    QByteArray result;
    std::exception_ptr failure;
    try {
        result = ConvertJetDatabase(fileBytes, &reading->Cancelled);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> guard(reading->Lock);
    reading->Result = std::move(result);
    reading->Failure = failure;
    reading->Done.store(true);
    if (reading->Waiter)
        reading->Waiter->wakeUp();
}

} // namespace

QByteArray ConvertJetDatabaseInBackground(const QByteArray &fileBytes)
{
    auto reading = std::make_shared<TJetReading>();
    QAbstractEventDispatcher *dispatcher = QCoreApplication::instance() ? QAbstractEventDispatcher::instance() : nullptr;
    reading->Waiter = dispatcher;
    std::thread worker(runReading, reading, fileBytes);
    if (!dispatcher) {
        // Nothing to keep painted: wait for the result.
        worker.join();
    } else {
        runningReadings().push_back(reading);
        // Timers and sockets stay out: the page's sequence, a batch run's next command, the clock
        // and a second start handing over its page wait for the exercises to be there. Events
        // posted meanwhile (painting among them) are handled.
        const auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                           | QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents;
        do
            dispatcher->processEvents(flags);
        while (!reading->Done.load() && !reading->Cancelled.load());
        auto &running = runningReadings();
        running.erase(std::remove(running.begin(), running.end(), reading), running.end());
        {
            const std::lock_guard<std::mutex> guard(reading->Lock);
            reading->Waiter = nullptr;
        }
        if (reading->Cancelled.load()) {
            // A reader caught in a damaged file may not come back soon: it finishes on its own.
            worker.detach();
            throw EJetImportCancelled();
        }
        worker.join();
    }
    if (reading->Failure)
        std::rethrow_exception(reading->Failure);
    return std::move(reading->Result);
}

void CancelJetReadings()
{
    for (const std::shared_ptr<TJetReading> &reading : runningReadings())
        reading->Cancelled.store(true);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

int RunningJetReadings()
{
    return int(runningReadings().size());
}
