#pragma once
// KDE's compositor and window manager (KWin 5.27) started by a test, in a temporary directory of
// its own (runtime directory, home, configuration, a private session bus):
// - KWinWayland: kwin_wayland nested in a private Xvfb of the output's size (its window at the
//   Xvfb's top-left corner, so Xvfb and output coordinates are the same), with XWayland. Input is
//   real: xdotool moves and presses the Xvfb's pointer and KWin takes it as its own seat's
//   pointer. Pictures of the output are the Xvfb's screen.
// - KWinX11: kwin_x11 managing and compositing a given X server, as in a Plasma X11 session.
// Both answer scripts in KWin's scripting language through its D-Bus interface, which is how
// KWin's own view of its windows is read. Need the application object. Everything stops with
// the object.
//
// Works around: the packaged kwin_wayland carries a file capability that a container refuses to
// execute ("Operation not permitted"), so a plain copy of the binary is run; and the session
// bus lists no services to start on demand, because KDE's global shortcut service, started by
// KWin on the bus, dies without a desktop and keeps KWin waiting half a minute for it.

#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/XvfbServer.h"

namespace lumora::test {

// What both ways of running KWin share: the folders, the private bus, the process and its log,
// and the scripts.
class KWinBase {
public:
    KWinBase() = default;
    ~KWinBase() { StopKWin(); }
    KWinBase(const KWinBase&) = delete;
    KWinBase& operator=(const KWinBase&) = delete;

    // Runs `body`, a script for KWin's scripting interface, which reports with
    // `report(text)`; the texts it reported, in order. Empty when KWin did not run it.
    QStringList Script(const QString& body) {
        const QString tag = QStringLiteral("lumora-report-%1").arg(++scripts_);
        const QString path = dir_->filePath(tag + QStringLiteral(".js"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(QStringLiteral("function report(text) { print(\"%1 \" + text); }\n%2\n"
                                  "print(\"%1 end\");\n")
                       .arg(tag, body)
                       .toUtf8());
        file.close();
        QDBusConnection bus = Bus();
        QDBusMessage load = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
        load << path << tag;
        const QDBusMessage loaded = bus.call(load, QDBus::Block, 10000);
        if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty()) return {};
        const int id = loaded.arguments().first().toInt();
        if (id < 0) return {};
        QDBusMessage run = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/%1").arg(id),
            QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
        bus.call(run, QDBus::Block, 10000);
        QStringList reports;
        QElapsedTimer waited;
        waited.start();
        bool ended = false;
        while (!ended && waited.elapsed() < 10000) {
            reports.clear();
            QFile log(LogPath());
            if (log.open(QIODevice::ReadOnly)) {
                const QByteArray prefix = "js: " + tag.toUtf8() + ' ';
                for (const QByteArray& line : log.readAll().split('\n')) {
                    if (!line.startsWith(prefix)) continue;
                    const QString text = QString::fromUtf8(line.mid(prefix.size()));
                    if (text == QStringLiteral("end"))
                        ended = true;
                    else
                        reports << text;
                }
            }
            if (!ended) QThread::msleep(50);
        }
        QDBusMessage unload = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
        unload << tag;
        bus.call(unload, QDBus::Block, 10000);
        return ended ? reports : QStringList{};
    }

    // The end of KWin's log, for failure messages.
    QString LogTail() const {
        QFile log(LogPath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(log.readAll().right(600));
    }

    bool Running() const { return process_.state() == QProcess::Running; }

protected:
    // Makes the folders and starts the bus. Empty on success, else why not.
    QString Prepare() {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) return QStringLiteral("no temporary directory");
        runtime_ = dir_->filePath(QStringLiteral("run"));
        QDir().mkpath(runtime_);
        QDir().mkpath(dir_->filePath(QStringLiteral("home/.config")));
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return QStringLiteral("dbus-daemon is not installed");
        const QString socket = runtime_ + QStringLiteral("/bus");
        QFile config(dir_->filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write files");
        config.write(QStringLiteral("<busconfig><type>session</type>"
                                    "<listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                    "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                    "<allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                    "<allow user=\"*\"/></policy></busconfig>\n")
                         .arg(socket)
                         .toUtf8());
        config.close();
        if (!bus_.Start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                                 QStringLiteral("--nofork"), QStringLiteral("--nopidfile")}))
            return QStringLiteral("dbus-daemon could not be run");
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(socket) && waited.elapsed() < 10000)
            QThread::msleep(20);
        if (!QFile::exists(socket)) return QStringLiteral("dbus-daemon did not start");
        busAddress_ = QStringLiteral("unix:path=") + socket;
        return {};
    }

    QProcessEnvironment KWinEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        environment.insert(QStringLiteral("HOME"), dir_->filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           dir_->filePath(QStringLiteral("home/.config")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                                 "QT_WAYLAND_SHELL_INTEGRATION", "DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }

    void StartKWin(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(dir_->path());
        process_.setStandardOutputFile(LogPath());
        process_.setStandardErrorFile(LogPath());
        process_.start(program, arguments);
    }

    // KWin answers on the bus (its scripting interface is there).
    bool Answers() {
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        return Bus().call(ping, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
    }

    void StopKWin() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
        if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
        busName_.clear();
        bus_.Stop();
    }

    QString LogPath() const {
        return dir_ ? dir_->filePath(QStringLiteral("kwin.log")) : QString();
    }

    QDBusConnection Bus() {
        if (busName_.isEmpty()) busName_ = QStringLiteral("kwin-under-test-%1").arg(quintptr(this));
        return QDBusConnection::connectToBus(busAddress_, busName_);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString runtime_;
    QString busAddress_;
    QString busName_;
    ChildProcess bus_;
    QProcess process_;
    int scripts_ = 0;
};

// The root window's picture of the X server `display`, in its pixels; null when it cannot be
// read.
inline QImage X11ScreenPicture(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    QImage image;
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return image;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                      screen->width_in_pixels, screen->height_in_pixels, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    // Depth 24 in 32-bit units, the byte order of this machine: QImage's RGB32.
    if (reply && reply->depth == 24 && xcb_get_image_data_length(reply) >= width * height * 4) {
        image = QImage(width, height, QImage::Format_RGB32);
        const uint8_t* data = xcb_get_image_data(reply);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), data + size_t(y) * size_t(width) * 4, size_t(width) * 4);
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    std::free(reply);
    xcb_disconnect(connection);
    return image;
}

class KWinWayland : public KWinBase {
public:
    ~KWinWayland() { Stop(); }

    static bool Available() {
        return QFile::exists(QStringLiteral("/usr/bin/kwin_wayland")) &&
               !QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() &&
               XvfbServer::Available();
    }

    // Starts the Xvfb and in it KWin with one output of `width` x `height` pixels and XWayland,
    // and waits until KWin's Wayland socket and its bus interface are there. Empty on success,
    // else why it could not start.
    QString Start(int width, int height) {
        QString why = Prepare();
        if (!why.isEmpty()) return why;
        if (!outer_.Start(width, height, 160))
            return QStringLiteral("the Xvfb to nest KWin in did not start");
        const QString copy = dir_->filePath(QStringLiteral("kwin_wayland"));
        if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), copy))
            return QStringLiteral("cannot copy kwin_wayland");
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        why = MakeXWaylandSockets();
        if (!why.isEmpty()) return why;
        StartKWin(copy,
                  {QStringLiteral("--x11-display"), QString::fromLatin1(outer_.display()),
                   QStringLiteral("--width"), QString::number(width), QStringLiteral("--height"),
                   QString::number(height), QStringLiteral("--socket"), QStringLiteral("wayland-k"),
                   QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts"),
                   QStringLiteral("--no-kactivities"), QStringLiteral("--xwayland"),
                   QStringLiteral("--xwayland-display"), xwaylandDisplay_,
                   QStringLiteral("--xwayland-fd"), QString::number(socketPath_),
                   QStringLiteral("--xwayland-fd"), QString::number(socketAbstract_)},
                  KWinEnvironment());
        const bool started = process_.waitForStarted(10000);
        // KWin has its own copies of the listening sockets now.
        CloseSockets();
        if (!started) return QStringLiteral("kwin_wayland could not be run");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && Running()) {
            if (QFile::exists(runtime_ + QStringLiteral("/wayland-k")) && Answers() &&
                outer_
                    .Run(QStringLiteral("xwininfo"),
                         {QStringLiteral("-root"), QStringLiteral("-children")})
                    .contains(QStringLiteral("KDE Wayland Compositor")))
                return {};
            QThread::msleep(100);
        }
        why = QStringLiteral("kwin_wayland did not start: ") + LogTail();
        Stop();
        return why;
    }

    void Stop() {
        StopKWin();
        CloseSockets();
        if (!xwaylandDisplay_.isEmpty()) {
            QFile::remove(LockPath());
            QFile::remove(SocketPath());
            xwaylandDisplay_.clear();
        }
        outer_.Stop();
    }

    QProcessEnvironment ClientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-k"));
        environment.remove(QStringLiteral("DISPLAY"));
        return environment;
    }
    // Points this process's Wayland clients (libwayland's connect) at KWin.
    void ExportToThisProcess() const {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        qputenv("WAYLAND_DISPLAY", "wayland-k");
    }

    // The output as KWin shows it.
    QImage OutputPicture() const { return X11ScreenPicture(outer_.display()); }

    // Runs xdotool on the outer X server with `arguments`: KWin's own pointer and keyboard.
    void Input(const QStringList& arguments) const {
        outer_.Run(QStringLiteral("xdotool"), arguments);
    }

private:
    QString LockPath() const {
        return QStringLiteral("/tmp/.X%1-lock").arg(xwaylandDisplay_.mid(1));
    }
    QString SocketPath() const {
        return QStringLiteral("/tmp/.X11-unix/X%1").arg(xwaylandDisplay_.mid(1));
    }

    // The display XWayland serves: a free number, its lock file, and the two listening sockets
    // (the path one and the abstract one) that KWin hands to XWayland.
    QString MakeXWaylandSockets() {
        QDir().mkpath(QStringLiteral("/tmp/.X11-unix"));
        for (int number = 180; number < 260; ++number) {
            const QByteArray lock = QStringLiteral("/tmp/.X%1-lock").arg(number).toLocal8Bit();
            const QByteArray path = QStringLiteral("/tmp/.X11-unix/X%1").arg(number).toLocal8Bit();
            if (QFile::exists(QString::fromLocal8Bit(path))) continue;
            const int lockFd = open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (lockFd < 0) continue;
            const QByteArray pid = QByteArray::number(qint64(getpid())).rightJustified(10) + '\n';
            const bool written = write(lockFd, pid.constData(), size_t(pid.size())) == pid.size();
            close(lockFd);
            xwaylandDisplay_ = QStringLiteral(":%1").arg(number);
            if (!written) return QStringLiteral("cannot write the X lock file");
            // The abstract name may be taken by an X server whose files are out of sight (in
            // another mount namespace): then the next number.
            socketAbstract_ = Listen(path, true);
            if (socketAbstract_ >= 0) socketPath_ = Listen(path, false);
            if (socketPath_ >= 0) return {};
            CloseSockets();
            QFile::remove(LockPath());
            xwaylandDisplay_.clear();
        }
        return QStringLiteral("no free X display number for XWayland");
    }

    // A listening Unix socket at `path`, or in the abstract namespace under that name; left
    // open across exec, so that KWin inherits it.
    static int Listen(const QByteArray& path, bool abstract) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        if (size_t(path.size()) + offset >= sizeof address.sun_path) {
            close(fd);
            return -1;
        }
        std::memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset +
                                           size_t(path.size()) + (abstract ? 0 : 1));
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    void CloseSockets() {
        for (int* fd : {&socketPath_, &socketAbstract_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
    }

    XvfbServer outer_;
    QString xwaylandDisplay_;
    int socketPath_ = -1;
    int socketAbstract_ = -1;
};

class KWinX11 : public KWinBase {
public:
    ~KWinX11() { StopKWin(); }

    static bool Available() {
        return !QStandardPaths::findExecutable(QStringLiteral("kwin_x11")).isEmpty();
    }

    // Starts kwin_x11 on `server` and waits until it manages the screen (it names itself on the
    // root window), composites it (the compositing selection has an owner) and answers on its
    // bus. Empty on success, else why not.
    QString Start(XvfbServer& server) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("kwin_x11"));
        if (program.isEmpty()) return QStringLiteral("kwin_x11 is not installed");
        QString why = Prepare();
        if (!why.isEmpty()) return why;
        QProcessEnvironment environment = KWinEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
        StartKWin(program, {QStringLiteral("--no-kactivities")}, environment);
        if (!process_.waitForStarted(10000)) return QStringLiteral("kwin_x11 could not be run");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && Running()) {
            const QString root =
                server.Run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (root.contains(QStringLiteral("window id")) &&
                CompositingSelectionOwned(server.display()) && Answers())
                return {};
            QThread::msleep(100);
        }
        why = QStringLiteral("kwin_x11 did not start: ") + LogTail();
        StopKWin();
        return why;
    }

    void Stop() { StopKWin(); }

private:
    static bool CompositingSelectionOwned(const QByteArray& display) {
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        bool owned = false;
        if (!xcb_connection_has_error(connection)) {
            const char name[] = "_NET_WM_CM_S0";
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
            if (atom) {
                xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
                    connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
                owned = owner && owner->owner != XCB_WINDOW_NONE;
                std::free(owner);
            }
            std::free(atom);
        }
        xcb_disconnect(connection);
        return owned;
    }
};

}  // namespace lumora::test
