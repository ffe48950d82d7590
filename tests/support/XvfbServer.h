#pragma once
// A private X server for tests that need a real one (window placement, the global hot key, the
// desktop lyrics strip): Xvfb on the first free display number from 70 up, or from the number a
// test asks for, so several tests and other servers can run on one machine. Started before any Qt
// application object exists (the test's main sets DISPLAY from it), so it uses plain process calls.
// Stopped on destruction.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <thread>

extern char** environ;

namespace lumora::test {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True when Xvfb is installed at all; without it the tests that need it skip.
    static bool Available() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

    // Starts Xvfb with a screen of `width` x `height` x 24 and waits until it accepts clients.
    bool Start(int width = 1280, int height = 800, int firstDisplay = 70) {
        for (int number = firstDisplay; number < firstDisplay + 100; ++number) {
            const QByteArray display = ":" + QByteArray::number(number);
            const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(number);
            if (QFile::exists("/tmp/.X" + QString::number(number) + "-lock") ||
                QFile::exists(QString::fromLatin1(socket))) {
                continue;
            }
            const QByteArray screen =
                QByteArray::number(width) + "x" + QByteArray::number(height) + "x24";
            const char* argv[] = {"Xvfb", display.constData(), "-screen",
                                  "0",    screen.constData(),  "-nolisten",
                                  "tcp",  "-noreset",          nullptr};
            if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) !=
                0) {
                pid_ = -1;
                return false;
            }
            // Ready once its socket exists; a display taken meanwhile makes it exit at once.
            for (int i = 0; i < 200; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                if (QFile::exists(QString::fromLatin1(socket))) {
                    display_ = display;
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            Stop();
        }
        return false;
    }

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // ":N", the value for DISPLAY.
    QByteArray display() const { return display_; }

private:
    pid_t pid_ = -1;
    QByteArray display_;
};

}  // namespace lumora::test
