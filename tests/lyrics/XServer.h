#pragma once
// A private X server for one test program: Xvfb on the first free display from :90 (no TCP,
// so nothing outside this machine can reach it), with the xcompmgr compositing manager, so that
// per-pixel transparency is real. Both end with the object. Construct before QApplication (the
// servers are started with posix_spawn, which needs no event loop).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <vector>

extern char** environ;

namespace lumora::test {

// One child process, its output discarded; killed and reaped by Stop.
class ChildProcess {
public:
    bool Start(const QString& program, const QStringList& arguments) {
        std::vector<QByteArray> words{QFile::encodeName(program)};
        for (const QString& argument : arguments)
            words.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) pid_ = 0;
        return pid_ != 0;
    }

    bool Running() {
        if (pid_ == 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == 0) return true;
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

class XServer {
public:
    XServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        available_ = true;
        for (int number = 90; number < 190 && display_.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
            const QString name = QStringLiteral(":%1").arg(number);
            if (!server_.Start(xvfb, {name, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                      QStringLiteral("-screen"), QStringLiteral("0"),
                                      QStringLiteral("1280x1024x24"), QStringLiteral("+extension"),
                                      QStringLiteral("Composite")}))
                break;
            // Ours once the lock file names our process and the socket exists. Another program
            // may have started a server on the same number a moment earlier: its lock then names
            // that server, and ours gives up.
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            QElapsedTimer waited;
            waited.start();
            bool ours = false;
            while (server_.Running() && waited.elapsed() < 10000) {
                const qint64 owner = LockOwner(lock);
                if (owner != 0 && owner != server_.Pid()) break;
                if (owner == server_.Pid() && QFile::exists(socket)) {
                    ours = true;
                    break;
                }
                QThread::msleep(20);
            }
            if (ours && server_.Running())
                display_ = name;
            else
                server_.Stop();
        }
        if (display_.isEmpty()) return;
        qputenv("DISPLAY", display_.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (!xcompmgr.isEmpty()) compositor_.Start(xcompmgr, {QStringLiteral("-d"), display_});
    }

    ~XServer() {
        compositor_.Stop();
        server_.Stop();
    }

    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Available() const { return available_; }  // Xvfb is installed
    bool Running() const { return !display_.isEmpty(); }
    bool Compositing() { return compositor_.Running(); }
    const QString& Display() const { return display_; }

    // Runs an X client tool against this server (needs the application object); its standard
    // output, empty on failure.
    QString Run(const QString& program, const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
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

    bool available_ = false;
    QString display_;
    ChildProcess server_;
    ChildProcess compositor_;
};

}  // namespace lumora::test
