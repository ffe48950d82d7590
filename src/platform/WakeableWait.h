#pragma once
// A wait on the window's thread for work finishing on another thread (a network transfer), during
// which the window keeps handling its events: it repaints, answers the window manager and takes
// clicks. The other thread calls Wake when its work is done; a handler running inside the wait may
// Cancel it; a quitting program (QCoreApplication::exit, which ends every event loop of the
// thread) ends it too.
//
// Wait and Cancel belong to the thread that made the object; Wake may be called from any thread,
// also after the wait it was meant for has ended (it then only makes a later wait look again).

#include <QObject>
#include <functional>

class QEventLoop;

namespace lumora {

class WakeableWait {
public:
    WakeableWait() = default;
    WakeableWait(const WakeableWait&) = delete;
    WakeableWait& operator=(const WakeableWait&) = delete;

    // Runs the thread's events until `done` returns true (checked now and after every Wake): true.
    // False as soon as Cancel is called or the program quits; the caller then stops the work.
    // Without an application object there is no event loop: `done` is polled with short sleeps.
    bool Wait(const std::function<bool()>& done);
    // Thread-safe.
    void Wake();
    // Ends the wait in progress with false.
    void Cancel();
    bool Waiting() const { return depth_ > 0; }

private:
    QObject context_;  // wake-ups are delivered through it; they die with it
    QEventLoop* loop_ = nullptr;
    int depth_ = 0;
    bool cancelled_ = false;
};

}  // namespace lumora
