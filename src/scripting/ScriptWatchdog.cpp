/*
 * Runs the timer thread. Arm records the engine and deadline under the mutex and wakes the thread.
 * Watch sleeps until the deadline and interrupts the engine if the watch is still armed. Disarm
 * clears the watch and lifts the interrupt. The shared fields are touched only under mutex_, and
 * each change is signalled through wake_.
 */
#include "scripting/ScriptWatchdog.h"

#include <QJSEngine>

namespace lumora {

ScriptWatchdog::~ScriptWatchdog() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock before notifying, so Watch sees it on waking and leaves its loop.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ScriptWatchdog::Arm(QJSEngine* engine, int timeoutMs) {
    {
        std::lock_guard lock(mutex_);
        engine_ = engine;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        armed_ = true;
        fired_ = false;
        if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
    }
    wake_.notify_all();
}

bool ScriptWatchdog::Disarm() {
    QJSEngine* engine = nullptr;
    bool fired = false;
    {
        std::lock_guard lock(mutex_);
        engine = engine_;
        fired = fired_;
        engine_ = nullptr;
        armed_ = false;
        fired_ = false;
    }
    wake_.notify_all();
    // The watchdog no longer touches the engine once disarmed.
    if (fired && engine != nullptr) engine->setInterrupted(false);
    return fired;
}

void ScriptWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Once it has fired, the thread waits for Disarm or a new Arm instead of interrupting
        // again.
        if (!armed_ || fired_) {
            wake_.wait(lock);
            continue;
        }
        wake_.wait_until(lock, deadline_);
        // Interrupting under the lock: Disarm cannot return, and the engine cannot go, before
        // this is done.
        if (armed_ && !fired_ && std::chrono::steady_clock::now() >= deadline_) {
            engine_->setInterrupted(true);
            fired_ = true;
        }
    }
}

}  // namespace lumora
