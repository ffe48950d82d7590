#pragma once
// Stops a runaway script of the script control. The JavaScript engine runs on the caller's
// thread and blocks it, so neither that thread nor its event loop can stop the engine: this
// watchdog owns one small thread of its own (started at the first Arm, joined by the
// destructor) that interrupts the engine when an armed call outlives its time.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

namespace lumora {

class ScriptWatchdog {
public:
    ScriptWatchdog() = default;
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // Interrupts `engine` when Disarm has not come within timeoutMs (> 0). The engine must
    // live until Disarm.
    void Arm(QJSEngine* engine, int timeoutMs);
    // Ends the watch; true when the engine was interrupted, which is then lifted again so the
    // engine can run the next call.
    bool Disarm();

private:
    void Watch();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    QJSEngine* engine_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool fired_ = false;
    bool stopping_ = false;
};

}  // namespace lumora
