#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a Qt signal on the thread that owns the object, so a
// process asked to stop closes its window the orderly way (and saves what it keeps) instead of
// dying where it stands. One object per process; the signals keep their default action before it
// exists and after it is gone.

#include <QObject>

class QSocketNotifier;

namespace lumora {

class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void requested(int signalNumber);

private:
    void Read();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace lumora
