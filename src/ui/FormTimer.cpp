/*
 * Wraps a precise QTimer so the form sets a period instead of starting and stopping it; each
 * timeout is relayed as ticked.
 */
#include "ui/FormTimer.h"

#include <QTimer>

namespace lumora {

FormTimer::FormTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &FormTimer::ticked);
}

void FormTimer::SetPeriod(int milliseconds) {
    const int period = milliseconds > 0 ? milliseconds : 0;
    // An unchanged period returns early and keeps a running timer's phase; -5 is stored as 0, so a
    // later 0 does nothing.
    if (period == period_) return;
    period_ = period;
    if (period == 0)
        timer_->stop();
    else
        timer_->start(period);
}

int FormTimer::RemainingTime() const {
    return period_ > 0 ? timer_->remainingTime() : -1;
}

}  // namespace lumora
