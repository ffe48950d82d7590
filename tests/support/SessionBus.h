#pragma once
// A private D-Bus session bus for tests of what the program offers on the bus: dbus-daemon on a
// socket in a temporary folder of its own, so nothing reaches the user's session. Started with
// posix_spawn, so it may come before the application object; stopped with the object.

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "support/XvfbServer.h"

namespace lumora::test {

class SessionBus {
public:
    static bool Available() {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    }

    // Starts the daemon and waits until its socket is there.
    bool Start() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !folder_.isValid()) return false;
        const QString socket = folder_.filePath(QStringLiteral("bus"));
        if (!daemon_.Start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                    QStringLiteral("--nopidfile"),
                                    QStringLiteral("--address=unix:path=") + socket})) {
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (daemon_.Running() && waited.elapsed() < 10000) {
            if (QFile::exists(socket)) {
                address_ = "unix:path=" + QFile::encodeName(socket);
                return true;
            }
            QThread::msleep(20);
        }
        daemon_.Stop();
        return false;
    }

    // The value for DBUS_SESSION_BUS_ADDRESS; empty until started.
    QByteArray address() const { return address_; }

private:
    QTemporaryDir folder_;
    ChildProcess daemon_;  // stops before the folder goes
    QByteArray address_;
};

}  // namespace lumora::test
