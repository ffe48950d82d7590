#include "platform/WakeableWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace lumora {

namespace {
// The exit code of a loop ended by Wake; any other code means the loop was told to end.
constexpr int kWoken = 1;
}  // namespace

bool WakeableWait::Wait(const std::function<bool()>& done) {
    if (depth_ == 0) cancelled_ = false;
    if (!QCoreApplication::instance()) {
        while (!done() && !cancelled_)
            QThread::msleep(5);
        return !cancelled_;
    }
    ++depth_;
    bool finished = true;
    while (!(finished = done()) && !cancelled_) {
        QEventLoop loop;
        QEventLoop* outer = std::exchange(loop_, &loop);
        const int why = loop.exec();
        loop_ = outer;
        if (why != kWoken) break;
    }
    --depth_;
    return finished && !cancelled_;
}

void WakeableWait::Wake() {
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            if (loop_ != nullptr) loop_->exit(kWoken);
        },
        Qt::QueuedConnection);
}

void WakeableWait::Cancel() {
    if (depth_ == 0) return;
    cancelled_ = true;
    if (loop_ != nullptr) loop_->exit(0);
}

}  // namespace lumora
