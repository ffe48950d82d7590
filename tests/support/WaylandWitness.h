#pragma once
// The native witness window of the Wayland tests (tests/support/wayland/wayland_witness.cpp) run
// as a child process: a white xdg-shell window with the application id "lumora-witness" that
// reports where the pointer entered it and where its buttons went down ("enter X Y", "press X Y",
// in its units), and, where the compositor offers the virtual-pointer protocol, drives the
// compositor's own pointer on the test's command. Needs the application object; the witness
// ends with the object.

#include <QSize>
#include <QTest>

#include "support/ChildOutput.h"

namespace lumora::test {

class WaylandWitness : public ChildOutput {
public:
    // Starts the witness with `environment` (a compositor's client environment); `extent` is
    // the size of the virtual pointer's space, the output's in its units. True once it is shown
    // within `readyMs` (with a virtual pointer where the compositor offers one; see HasPointer).
    bool Start(const QProcessEnvironment& environment, QSize extent, int readyMs = 5000) {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LUMORA_WAYLAND_WITNESS),
                      {QStringLiteral("lumora-witness"),
                       QStringLiteral("%1x%2").arg(extent.width()).arg(extent.height())});
        if (!process.waitForStarted(5000) || !WaitFor("ready", readyMs)) return false;
        // The line is "ready" or "ready without a pointer".
        while (!log.contains('\n') && process.waitForReadyRead(5000))
            log += process.readAllStandardOutput();
        pointer = !log.startsWith(" without");
        log.remove(0, log.indexOf('\n') + 1);
        return true;
    }
    // Whether the witness drives the compositor's pointer (the compositor offers virtual ones).
    bool HasPointer() const { return pointer; }
    ~WaylandWitness() {
        if (process.state() == QProcess::NotRunning) return;
        process.write("quit\n");
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(1000);
    }
    void Send(const QByteArray& command) {
        process.write(command + '\n');
        process.waitForBytesWritten(1000);
    }
    void Move(QPoint at) { Send(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y()).toLatin1()); }
    // Moves there and clicks, giving the strip's event loop time between the steps.
    void ClickAt(QPoint at) {
        Move(at);
        QTest::qWait(100);
        Send("down");
        QTest::qWait(100);
        Send("up");
    }

private:
    bool pointer = false;
};

}  // namespace lumora::test
