#pragma once
// A timer of the form, driven by its period in milliseconds: 0 (or less) stops it, a positive
// period starts it, and setting the period it already has changes nothing, so a running timer is
// not restarted. Ticks are delivered on the UI thread until the period is set to 0.

#include <QObject>

class QTimer;

namespace lumora {

class FormTimer : public QObject {
    Q_OBJECT
public:
    explicit FormTimer(QObject* parent = nullptr);

    int Period() const { return period_; }  // 0 when stopped
    void SetPeriod(int milliseconds);
    bool IsRunning() const { return period_ > 0; }
    // Milliseconds to the next tick, -1 when stopped.
    int RemainingTime() const;

signals:
    void ticked();

private:
    QTimer* timer_;
    int period_ = 0;
};

}  // namespace lumora
