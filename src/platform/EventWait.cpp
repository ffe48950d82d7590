#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace lumora {

void WaitProcessingEvents(int milliseconds) {
    if (milliseconds <= 0) return;
    QDeadlineTimer deadline(milliseconds);
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    // The wake-up timer ends a wait for events at the deadline; it is set afresh on every pass,
    // so one that fires a little early cannot leave the last wait without an end.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        wake.start(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace lumora
