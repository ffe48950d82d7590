#pragma once
// A private sway compositor for tests of the program on a wlroots Wayland desktop: the headless
// back end with one output, the pixman renderer, XWayland only when asked for, in a
// temporary directory of its own (runtime directory, home, configuration). sway refuses to run as
// root, so under root it runs as the unprivileged user 65534 through setpriv; this process still
// reaches its socket. Needs the application object (QProcess). Everything stops with the object.

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace lumora::test {

class SwayHeadless {
public:
    SwayHeadless() = default;
    ~SwayHeadless() { Stop(); }
    SwayHeadless(const SwayHeadless&) = delete;
    SwayHeadless& operator=(const SwayHeadless&) = delete;

    static bool Available() {
        return !QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty();
    }

    // Starts sway with an output of `width` x `height` pixels and waits until its Wayland and
    // IPC sockets are there; with `xwayland`, also until its X server lets this process's user
    // in (XDisplay()). Empty on success, else why it could not start.
    QString Start(int width, int height, bool xwayland = false) {
        const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
        if (sway.isEmpty()) return QStringLiteral("sway is not installed");
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) return QStringLiteral("no temporary directory");
        const QString top = dir_->path();
        const QString runtime = top + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(top, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList command{sway, QStringLiteral("-c"), top + QStringLiteral("/config")};
        if (geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty()) return QStringLiteral("running as root and setpriv is missing");
            if (chown(QFile::encodeName(runtime).constData(), 65534, 65534) != 0)
                return QStringLiteral("cannot hand the runtime directory to user 65534");
            command =
                QStringList{setpriv, QStringLiteral("--reuid=65534"),
                            QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} +
                command;
        }
        QFile config(top + QStringLiteral("/config"));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the configuration");
        config.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0\n"
                                    "xwayland %3\n"
                                    "default_border none\n"
                                    "focus_follows_mouse no\n")
                         .arg(width)
                         .arg(height)
                         .arg(xwayland ? QStringLiteral("enable") : QStringLiteral("disable"))
                         .toUtf8());
        if (xwayland) {
            // XWayland lets in only sway's user: this one is added, then the display named.
            const passwd* account = getpwuid(geteuid());
            const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QString();
            config.write(QStringLiteral("exec sh -c 'xhost +si:localuser:%1 >/dev/null && "
                                        "printenv DISPLAY >\"$XDG_RUNTIME_DIR/display.part\" && "
                                        "mv \"$XDG_RUNTIME_DIR/display.part\" "
                                        "\"$XDG_RUNTIME_DIR/display\"'\n")
                             .arg(user)
                             .toUtf8());
        }
        config.close();
        QFile::setPermissions(config.fileName(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("HOME"), top);
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(top);
        process_.setStandardOutputFile(top + QStringLiteral("/sway.log"));
        process_.setStandardErrorFile(top + QStringLiteral("/sway.log"));
        process_.start(command.takeFirst(), command);
        if (!process_.waitForStarted(5000)) return QStringLiteral("sway could not be run");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            if (process_.state() != QProcess::Running) break;
            const QDir run(runtime);
            const QStringList wayland = run.entryList({QStringLiteral("wayland-*")}, QDir::System);
            const QStringList ipc = run.entryList({QStringLiteral("sway-ipc.*")}, QDir::System);
            for (const QString& name : wayland)
                if (!name.endsWith(QStringLiteral(".lock"))) display_ = name.toLocal8Bit();
            if (!display_.isEmpty() && !ipc.isEmpty()) {
                runtime_ = runtime;
                ipc_ = run.filePath(ipc.first());
                if (!Msg({QStringLiteral("-t"), QStringLiteral("get_outputs")})
                         .contains("HEADLESS-1"))
                    break;
                if (!xwayland) return {};
                QFile display(run.filePath(QStringLiteral("display")));
                if (display.open(QIODevice::ReadOnly)) {
                    xDisplay_ = display.readAll().trimmed();
                    if (!xDisplay_.isEmpty()) return {};
                }
            }
            QThread::msleep(50);
        }
        QFile log(top + QStringLiteral("/sway.log"));
        log.open(QIODevice::ReadOnly);
        const QString why = QString::fromLocal8Bit(log.readAll().right(400));
        Stop();
        return QStringLiteral("sway did not start: ") + why;
    }

    void Stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
        display_.clear();
        xDisplay_.clear();
    }

    // The X display of sway's XWayland (Start with `xwayland`), and sway's command socket.
    QByteArray XDisplay() const { return xDisplay_; }
    QString IpcSocket() const { return ipc_; }

    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of this compositor.
    QByteArray WaylandDisplay() const { return display_; }
    QString RuntimeDir() const { return runtime_; }
    QProcessEnvironment ClientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(display_));
        environment.remove(QStringLiteral("DISPLAY"));
        return environment;
    }
    // Points this process's Wayland clients (libwayland's connect) at the compositor.
    void ExportToThisProcess() const {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        qputenv("WAYLAND_DISPLAY", display_);
    }

    // Runs swaymsg with `arguments` against this compositor; its standard output.
    QByteArray Msg(const QStringList& arguments) const {
        return Tool("swaymsg", QStringList{QStringLiteral("-s"), ipc_} + arguments);
    }

    // Runs a Wayland client tool (grim, ...) against this compositor; its standard output.
    QByteArray Tool(const char* program, const QStringList& arguments) const {
        QProcess tool;
        tool.setProcessEnvironment(ClientEnvironment());
        tool.start(QString::fromLatin1(program), arguments);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished();
            return {};
        }
        return tool.readAllStandardOutput();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QProcess process_;
    QByteArray display_;
    QString runtime_;
    QString ipc_;
    QByteArray xDisplay_;
};

}  // namespace lumora::test
