#pragma once
// A child process of a test whose standard output is read as lines it reports (a witness window,
// another program): waits for a line, hands over what came and was not taken yet. Needs the
// application object; waiting lets its events run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace lumora::test {

class ChildOutput {
public:
    // A line seen in the output from now on (or before, not yet taken), within `ms`; what came
    // up to its end is taken.
    bool WaitFor(const QByteArray& line, int ms = 5000) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            log += process.readAllStandardOutput();
            const qsizetype at = log.indexOf(line);
            if (at >= 0) {
                log.remove(0, at + line.size());
                return true;
            }
            process.waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        return false;
    }
    // What the child reported that has not been taken yet.
    QByteArray Unread() {
        QTest::qWait(300);
        log += process.readAllStandardOutput();
        return log;
    }
    void Forget() {
        Unread();
        log.clear();
    }

    QProcess process;
    QByteArray log;
};

}  // namespace lumora::test
