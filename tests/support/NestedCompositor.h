#pragma once
// A private Wayland compositor with XWayland for tests of the program's X11 windows on Wayland
// desktops without a layer shell: mutter (GNOME's) or weston, each nested in an Xvfb of its own.
// The compositor draws its output into a window of that outer Xvfb, so pictures of the output are
// the outer root window's pixels, and input given to the outer display (xdotool) is the
// compositor's own input. A temporary directory holds its runtime directory, home and log;
// mutter gets a private session bus. Needs the application object (QProcess). Everything stops
// with the object.
//
// The compositors pick their XWayland display number themselves, from :0 up; a test that may
// share the machine with other X servers runs in private mount and network namespaces
// (EnterPrivateNamespaces) so that the numbers and sockets are its own.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/XvfbServer.h"

namespace lumora::test {

// Gives this process mount and network namespaces of its own with an empty /tmp, so that X
// servers started from here find free display numbers and sockets of their own. A build tree
// that lies under /tmp (a checkout there) stays reachable at its path: its top folder is bound
// into the new /tmp from the old one. Only root may; false otherwise (and nothing changes). For
// a test's main, before anything is started.
inline bool EnterPrivateNamespaces() {
    if (geteuid() != 0) return false;
    // The folder right under /tmp that holds this test's program, if it is there.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString kept = program.startsWith(QStringLiteral("/tmp/"))
                             ? program.section(QLatin1Char('/'), 2, 2)
                             : QString();
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return false;
    // Mounts made from here on stay in this namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const int oldTmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (oldTmp < 0) return false;
    const bool mounted = mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
    bool bound = true;
    if (mounted && !kept.isEmpty()) {
        const QByteArray target = QFile::encodeName(QStringLiteral("/tmp/") + kept);
        const QByteArray source =
            QFile::encodeName(QStringLiteral("/proc/self/fd/%1/").arg(oldTmp) + kept);
        bound =
            mkdir(target.constData(), 0755) == 0 &&
            mount(source.constData(), target.constData(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
    }
    close(oldTmp);
    if (!mounted || !bound) return false;
    mkdir("/tmp/.X11-unix", 01777);
    chmod("/tmp/.X11-unix", 01777);
    return true;
}

class NestedCompositor {
public:
    enum class Kind { Mutter, Weston };

    NestedCompositor() = default;
    ~NestedCompositor() { Stop(); }
    NestedCompositor(const NestedCompositor&) = delete;
    NestedCompositor& operator=(const NestedCompositor&) = delete;

    static QString Name(Kind kind) {
        return kind == Kind::Mutter ? QStringLiteral("mutter") : QStringLiteral("weston");
    }

    // Starts an Xvfb of `width` x `height` and the compositor in it with an output of the same
    // size and XWayland, and waits until the compositor's Wayland socket and X display are
    // there. Empty on success, else why it could not start.
    QString Start(Kind kind, int width, int height) {
        kind_ = kind;
        const QString program = QStandardPaths::findExecutable(Name(kind));
        if (program.isEmpty()) return Name(kind) + QStringLiteral(" is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty())
            return QStringLiteral("Xwayland is not installed");
        if (!outer_.Start(width, height, 20)) return QStringLiteral("the outer Xvfb did not start");
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) return QStringLiteral("no temporary directory");
        runtime_ = dir_->path() + QStringLiteral("/run");
        QDir().mkpath(runtime_);
        QDir().mkpath(dir_->path() + QStringLiteral("/home"));
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        log_ = dir_->path() + QStringLiteral("/compositor.log");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        environment.insert(QStringLiteral("HOME"), dir_->path() + QStringLiteral("/home"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(outer_.display()));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("XAUTHORITY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QStringList command;
        const QString socket = QStringLiteral("wayland-nested");
        if (kind == Kind::Mutter) {
            const QString bus = runtime_ + QStringLiteral("/bus");
            const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
            if (daemon.isEmpty()) return QStringLiteral("dbus-daemon is not installed");
            bus_.setProcessEnvironment(environment);
            bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--address=unix:path=") + bus});
            if (!bus_.waitForStarted(5000) || !WaitForFile(bus, 10000))
                return QStringLiteral("the session bus did not start");
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + bus);
            environment.insert(QStringLiteral("MUTTER_DEBUG_DUMMY_MODE_SPECS"),
                               QStringLiteral("%1x%2").arg(width).arg(height));
            command = {program, QStringLiteral("--nested"), QStringLiteral("--wayland"),
                       QStringLiteral("--wayland-display=") + socket};
        } else {
            // No idle time: weston would fade its output out and lock it after five minutes.
            command = {program,
                       QStringLiteral("-B"),
                       QStringLiteral("x11-backend.so"),
                       QStringLiteral("--width=%1").arg(width),
                       QStringLiteral("--height=%1").arg(height),
                       QStringLiteral("--xwayland"),
                       QStringLiteral("--idle-time=0"),
                       QStringLiteral("-S"),
                       socket};
        }
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(dir_->path());
        process_.setStandardOutputFile(log_);
        process_.setStandardErrorFile(log_);
        process_.start(command.takeFirst(), command);
        if (!process_.waitForStarted(5000)) return Name(kind) + QStringLiteral(" could not be run");

        // The log names the X display once the compositor has set up XWayland.
        const QRegularExpression named(
            kind == Kind::Mutter ? QStringLiteral("Using public X11 display (:\\d+)")
                                 : QStringLiteral("xserver listening on display (:\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && process_.state() == QProcess::Running) {
            const QRegularExpressionMatch match = named.match(Log());
            if (match.hasMatch() && QFile::exists(runtime_ + QLatin1Char('/') + socket)) {
                xDisplay_ = match.captured(1).toLatin1();
                wayland_ = socket.toLatin1();
                if (kind == Kind::Mutter) {
                    const QStringList auth = QDir(runtime_).entryList(
                        {QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
                    if (auth.isEmpty()) break;
                    xAuthority_ = runtime_ + QLatin1Char('/') + auth.first();
                }
                return {};
            }
            QThread::msleep(100);
        }
        const QString why = Log().right(600);
        Stop();
        return Name(kind) + QStringLiteral(" did not start: ") + why;
    }

    void Stop() {
        for (QProcess* process : {&process_, &bus_}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
        outer_.Stop();
        xDisplay_.clear();
        wayland_.clear();
    }

    Kind kind() const { return kind_; }
    QString Log() const {
        QFile file(log_);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    // For X clients of the compositor's XWayland server: DISPLAY, XAUTHORITY (mutter's).
    QProcessEnvironment XClientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xDisplay_));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        if (!xAuthority_.isEmpty()) environment.insert(QStringLiteral("XAUTHORITY"), xAuthority_);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }
    // For native Wayland clients of the compositor.
    QProcessEnvironment WaylandClientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(wayland_));
        environment.remove(QStringLiteral("DISPLAY"));
        return environment;
    }

    // Runs an X client tool (xprop, ...) against the XWayland server; its standard output.
    QString XTool(const QString& program, const QStringList& arguments) const {
        return XvfbServer::RunTool(XClientEnvironment(), program, arguments);
    }

    // Input through the compositor's own input: xdotool on the outer display. True when it ran.
    bool Input(const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(outer_.display()));
        environment.remove(QStringLiteral("XAUTHORITY"));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    // The compositor's output as shown in the outer Xvfb (its root window's pixels); null when
    // it cannot be read.
    QImage Picture() const {
        xcb_connection_t* connection = xcb_connect(outer_.display().constData(), nullptr);
        QImage image;
        if (connection && !xcb_connection_has_error(connection)) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
            const auto cookie =
                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                              screen->width_in_pixels, screen->height_in_pixels, ~0u);
            xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
            // Xvfb's 24-bit screen: 32 bits a pixel, blue in the lowest byte, as Qt's RGB32.
            if (reply && reply->depth == 24 &&
                xcb_get_image_data_length(reply) ==
                    int(screen->width_in_pixels) * screen->height_in_pixels * 4) {
                image =
                    QImage(screen->width_in_pixels, screen->height_in_pixels, QImage::Format_RGB32);
                std::memcpy(image.bits(), xcb_get_image_data(reply), image.sizeInBytes());
            }
            std::free(reply);
        }
        if (connection) xcb_disconnect(connection);
        return image;
    }

private:
    static bool WaitForFile(const QString& path, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(path)) {
            if (waited.elapsed() > ms) return false;
            QThread::msleep(50);
        }
        return true;
    }

    Kind kind_ = Kind::Mutter;
    XvfbServer outer_;
    std::unique_ptr<QTemporaryDir> dir_;
    QProcess process_;
    QProcess bus_;
    QString runtime_;
    QString log_;
    QString xAuthority_;
    QByteArray xDisplay_;
    QByteArray wayland_;
};

}  // namespace lumora::test
