#pragma once
// A private X server for tests that need a real one (window placement, the global hot key, the
// desktop lyrics strip, the whole program): Xvfb on the first free display number from a given
// one up, without TCP, optionally with the xcompmgr compositing manager so per-pixel transparency
// is real, and the openbox window manager where a window manager's ways matter. Started before any
// Qt application object exists (the test's main sets DISPLAY from it), so the servers are started
// with posix_spawn. Everything stops with the object.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <vector>

extern char** environ;

namespace lumora::test {

// One child process, its output discarded; killed and reaped by Stop.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program`; with a `display`, its DISPLAY is that one whatever this process has.
    bool Start(const QString& program, const QStringList& arguments,
               const QByteArray& display = {}) {
        std::vector<QByteArray> words{QFile::encodeName(program)};
        for (const QString& argument : arguments)
            words.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> variables;
        for (char** variable = environ; *variable; ++variable) {
            if (display.isEmpty() || !QByteArray(*variable).startsWith("DISPLAY="))
                variables.emplace_back(*variable);
        }
        if (!display.isEmpty()) variables.push_back("DISPLAY=" + display);
        std::vector<char*> envp;
        for (QByteArray& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) pid_ = 0;
        return pid_ != 0;
    }

    bool Running() {
        if (pid_ == 0) return false;
        if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
        pid_ = 0;
        return false;
    }

    qint64 Pid() const { return pid_; }

    void Stop() {
        if (!Running()) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 150 && Running(); ++i)
            QThread::msleep(20);
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True when Xvfb is installed at all; without it the tests that need it skip.
    static bool Available() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

    // Starts Xvfb with a screen of `width` x `height` x 24 on the first free display from
    // `firstDisplay`, and waits until it accepts clients.
    bool Start(int width = 1280, int height = 800, int firstDisplay = 70) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return false;
        const QString screen = QStringLiteral("%1x%2x24").arg(width).arg(height);
        for (int number = firstDisplay; number < firstDisplay + 100; ++number) {
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFile::exists(lock) || QFile::exists(socket)) continue;
            const QString name = QStringLiteral(":%1").arg(number);
            if (!server_.Start(xvfb, {name, QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                      QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                      QStringLiteral("-noreset"), QStringLiteral("+extension"),
                                      QStringLiteral("Composite")})) {
                return false;
            }
            // Ours once the lock file names our process and the socket exists. Another program
            // may have started a server on the same number a moment earlier: its lock then names
            // that server, and ours gives up and tries the next number.
            QElapsedTimer waited;
            waited.start();
            while (server_.Running() && waited.elapsed() < 10000) {
                const qint64 owner = LockOwner(lock);
                if (owner != 0 && owner != server_.Pid()) break;
                if (owner == server_.Pid() && QFile::exists(socket)) {
                    display_ = name.toLatin1();
                    return true;
                }
                QThread::msleep(20);
            }
            server_.Stop();
        }
        return false;
    }

    // Start, then this process's DISPLAY names the server and Qt is told to use it (xcb): for a
    // test's main, before the application object.
    bool StartForQt(int width, int height, int firstDisplay) {
        if (!Start(width, height, firstDisplay)) return false;
        qputenv("DISPLAY", display_);
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }

    // Starts the xcompmgr compositing manager on the server; false when it is missing.
    bool StartCompositor() {
        const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        return !xcompmgr.isEmpty() && !display_.isEmpty() &&
               compositor_.Start(xcompmgr, {QStringLiteral("-d"), QString::fromLatin1(display_)});
    }
    bool Compositing() { return compositor_.Running(); }
    // Ends the compositing manager; the server then shows windows as they are drawn.
    void StopCompositor() { compositor_.Stop(); }

    // Starts the openbox window manager on the server; false when it is missing. It manages
    // the windows mapped after it has taken the screen (WM_S0 has an owner).
    bool StartWindowManager() {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        return !openbox.isEmpty() && !display_.isEmpty() &&
               windowManager_.Start(openbox, {QStringLiteral("--sm-disable")}, display_);
    }
    bool Managing() { return windowManager_.Running(); }
    // Waits up to `ms` until the window manager is ready: it has named itself on the root window
    // and published the work area and its client list, the last of openbox's start. Windows
    // shown earlier may be mapped and dropped by it as it starts. Needs the application object.
    bool WaitForWindowManager(int ms = 20000) {
        QElapsedTimer waited;
        waited.start();
        while (Managing() && waited.elapsed() < ms) {
            const QString root =
                Run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                     QStringLiteral("_NET_WORKAREA"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
            if (root.contains(QStringLiteral("window id")) &&
                root.contains(QStringLiteral("_NET_WORKAREA(CARDINAL) =")) &&
                root.contains(QStringLiteral("_NET_CLIENT_LIST_STACKING(WINDOW)")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    void Stop() {
        windowManager_.Stop();
        compositor_.Stop();
        server_.Stop();
    }

    // ":N", the value for DISPLAY; empty until started.
    QByteArray display() const { return display_; }

    // Runs an X client tool against this server (needs the application object); its standard
    // output, empty on failure.
    QString Run(const QString& program, const QStringList& arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
        return RunTool(environment, program, arguments);
    }

    // Runs `program` in `environment` (needs the application object); its standard output,
    // empty on failure or after ten seconds.
    static QString RunTool(const QProcessEnvironment& environment, const QString& program,
                           const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished();
            return {};
        }
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

private:
    // The process id in an X server's lock file, 0 while there is none.
    static qint64 LockOwner(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return file.readAll().trimmed().toLongLong();
    }

    ChildProcess server_;
    ChildProcess compositor_;
    ChildProcess windowManager_;
    QByteArray display_;
};

// The main of a test whose windows or child programs need a private X server: starts one,
// points DISPLAY at it, makes `*server` point at it for the test's slots, and runs the test
// object on an application of type `Application`. Without Xvfb the test is skipped.
template <typename Test, typename Application>
int ExecOnPrivateX(int argc, char** argv, XvfbServer** server) {
    if (!XvfbServer::Available()) {
        std::printf("SKIP: Xvfb is not installed\n");
        return 0;
    }
    XvfbServer xvfb;
    if (!xvfb.Start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    *server = &xvfb;
    qputenv("DISPLAY", xvfb.display());
    Application application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumora::test
