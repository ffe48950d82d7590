#pragma once
// A private D-Bus session bus for tests of what the program offers on the bus: dbus-daemon on a
// socket in a temporary folder of its own, so nothing reaches the user's session. Started with
// posix_spawn, so it may come before the application object; stopped with the object.

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <initializer_list>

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

// For the main of a test of the program on a desktop: checks that every one of `tools` is
// installed (0 with a SKIP line when one is not), starts `server` and `bus` and points this
// process's DISPLAY and session bus at them. Returns -1 when all is ready, else the exit code.
inline int PrepareDesktop(std::initializer_list<const char*> tools, XvfbServer& server,
                          SessionBus& bus) {
    for (const char* tool : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("SKIP: %s is not installed\n", tool);
            return 0;
        }
    }
    if (!server.Start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    if (!bus.Start()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    qputenv("DISPLAY", server.display());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    return -1;
}

}  // namespace lumora::test
