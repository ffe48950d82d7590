#pragma once
// The witness of tests on a Wayland compositor: a native window (tests/support/wayland/
// wayland_witness.cpp, app id "lumora-witness") that reports where the pointer pressed on it,
// and the compositor's own pointer (virtual pointer), driven through it. Needs the application
// object; the process ends with the object.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QTest>

namespace lumora::test {

class WaylandWitness {
public:
    // Starts the witness with `environment` (the compositor's WAYLAND_DISPLAY and
    // XDG_RUNTIME_DIR), the pointer's space `extent` (the output's, in its units), and waits
    // until its window is shown.
    bool Start(const QProcessEnvironment& environment, QSize extent, int readyMs = 5000) {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LUMORA_WAYLAND_WITNESS),
                      {QStringLiteral("lumora-witness"),
                       QStringLiteral("%1x%2").arg(extent.width()).arg(extent.height())});
        return process.waitForStarted(5000) && WaitFor("ready\n", readyMs);
    }
    ~WaylandWitness() {
        if (process.state() == QProcess::NotRunning) return;
        process.write("quit\n");
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(1000);
    }
    // A line seen in the witness's output from now on (or before, not yet taken).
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
    // What the witness reported that has not been taken yet.
    QByteArray Unread() {
        QTest::qWait(300);
        log += process.readAllStandardOutput();
        return log;
    }
    void Forget() {
        Unread();
        log.clear();
    }
    void Send(const QByteArray& command) {
        process.write(command + '\n');
        process.waitForBytesWritten(1000);
    }
    void Move(QPoint at) { Send(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y()).toLatin1()); }
    // Moves there and clicks, giving the event loop time between the steps.
    void ClickAt(QPoint at) {
        Move(at);
        QTest::qWait(100);
        Send("down");
        QTest::qWait(100);
        Send("up");
    }

    QProcess process;
    QByteArray log;
};

}  // namespace lumora::test
