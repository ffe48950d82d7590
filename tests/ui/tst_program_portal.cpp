// The built program in a Wayland session (WAYLAND_DISPLAY names no compositor, so its windows stay
// on the private X server as they would on XWayland) with a desktop portal of this test's own
// on a private session bus:
// - the key is bound through the portal's GlobalShortcuts: a session is made and Home bound by
//   default, CTRL+ALT+l for --hot-key=ctrl+alt+l, no session for --hot-key=none; a later start's
//   --hot-key=F9 closes the session and binds F9 in a new one, --hot-key=none closes it; the
//   application id is offered to the host registry first;
// - the portal's Activated signal hides the shown window and shows it again, and brings back a
//   minimised one; the X server's Home does nothing while the portal holds the key;
// - a portal that refuses, binds no key, lacks the interface, is missing or leaves the bus: the
//   program runs on, says why once on stderr, and the X11 grab stands in for the key (Home in
//   the X server toggles the window), as does --toggle-window; a portal back on the bus gets the
//   key again.
// The portal sends each Response before its method's reply: a program that subscribed to it only
// after the reply would miss it.
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "support/ProgramOnDesktop.h"
#include "support/SessionBus.h"
#include "support/StationProcess.h"
#include "support/XvfbServer.h"

using namespace lumora::test;

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kApplicationId = QStringLiteral("org.lumora.lumora");
// What the program says on stderr, once, when the portal does not hold the key.
const QByteArray kSaid = "the global hot key: ";

XvfbServer* xServer = nullptr;

}  // namespace

// One shortcut as the portal's lists carry it: a(sa{sv}).
struct FakeShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakeShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The desktop portal's objects as documented: /org/freedesktop/portal/desktop with the
// GlobalShortcuts interface and the host registry, a Request object per call
// (.../request/SENDER/TOKEN) answering with its Response signal, a Session object per session
// (.../session/SENDER/TOKEN) that Close ends.
class FakePortal : public QDBusVirtualObject {
public:
    enum class Mode { Grant, CancelSession, RefuseBind, BindNone, NoInterface };

    struct Session {
        QString path;
        QList<FakeShortcut> shortcuts;  // as asked by BindShortcuts
        bool bound = false;
        bool closed = false;
    };

    Mode mode = Mode::Grant;
    QList<Session> sessions;
    QStringList registered;  // the application ids offered to the registry

    void Reset(Mode newMode) {
        mode = newMode;
        sessions.clear();
        registered.clear();
    }

    // The sessions not closed.
    QList<Session> Open() const {
        QList<Session> open;
        for (const Session& session : sessions) {
            if (!session.closed) open << session;
        }
        return open;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (interface == u"org.freedesktop.DBus.Properties" && member == u"Get") {
            if (arguments.value(0).toString() == kShortcuts && mode != Mode::NoInterface &&
                arguments.value(1).toString() == u"version") {
                bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            } else {
                bus.send(message.createErrorReply(QDBusError::InvalidArgs, "no such property"));
            }
            return true;
        }
        if (interface == u"org.freedesktop.host.portal.Registry" && member == u"Register") {
            registered << arguments.value(0).toString();
            bus.send(message.createReply());
            return true;
        }
        if (interface == u"org.freedesktop.portal.Session" && member == u"Close") {
            for (Session& session : sessions) {
                if (session.path == message.path()) session.closed = true;
            }
            bus.send(message.createReply());
            return true;
        }
        if (interface == kShortcuts && mode != Mode::NoInterface) {
            if (member == u"CreateSession") return CreateSession(message, bus);
            if (member == u"BindShortcuts") return BindShortcuts(message, bus);
        }
        bus.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        return true;
    }

private:
    static QString PathFor(const QDBusMessage& message, const char* kind, const QString& token) {
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        return kPortalPath + u'/' + QLatin1String(kind) + u'/' + sender + u'/' + token;
    }

    // The answer goes out first, the reply naming the request after it.
    static void Answer(const QDBusMessage& message, const QDBusConnection& bus,
                       const QString& request, uint response, const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createTargetedSignal(
            message.service(), request, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        signal << response << results;
        bus.send(signal);
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    }

    bool CreateSession(const QDBusMessage& message, const QDBusConnection& bus) {
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        const QString sessionToken =
            options.value(QStringLiteral("session_handle_token")).toString();
        if (token.isEmpty() || sessionToken.isEmpty()) {
            bus.send(message.createErrorReply(QDBusError::InvalidArgs, "tokens missing"));
            return true;
        }
        const QString request = PathFor(message, "request", token);
        if (mode == Mode::CancelSession) {
            Answer(message, bus, request, 1, {});
            return true;
        }
        Session session;
        session.path = PathFor(message, "session", sessionToken);
        sessions << session;
        Answer(message, bus, request, 0, {{QStringLiteral("session_handle"), session.path}});
        return true;
    }

    bool BindShortcuts(const QDBusMessage& message, const QDBusConnection& bus) {
        const QList<QVariant> arguments = message.arguments();
        const QString path = arguments.value(0).value<QDBusObjectPath>().path();
        const auto shortcuts = qdbus_cast<QList<FakeShortcut>>(arguments.value(1));
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(3));
        const QString request =
            PathFor(message, "request", options.value(QStringLiteral("handle_token")).toString());
        Session* session = nullptr;
        for (Session& candidate : sessions) {
            if (candidate.path == path && !candidate.closed) session = &candidate;
        }
        if (!session || session->bound) {
            bus.send(message.createErrorReply(QDBusError::AccessDenied, "no such session"));
            return true;
        }
        session->shortcuts = shortcuts;
        session->bound = true;
        if (mode == Mode::RefuseBind) {
            Answer(message, bus, request, 2, {});
            return true;
        }
        QList<FakeShortcut> bound;
        if (mode == Mode::Grant) {
            for (const FakeShortcut& shortcut : shortcuts) {
                bound << FakeShortcut{
                    shortcut.id,
                    {{QStringLiteral("description"),
                      shortcut.properties.value(QStringLiteral("description"))},
                     {QStringLiteral("trigger_description"),
                      shortcut.properties.value(QStringLiteral("preferred_trigger"))}}};
            }
        }
        Answer(message, bus, request, 0,
               {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        return true;
    }
};

class ProgramPortalTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void keyBoundThroughPortal_data();
    void keyBoundThroughPortal();
    void activatedTogglesWindow_data();
    void activatedTogglesWindow();
    void programRunsOnWithoutPortal_data();
    void programRunsOnWithoutPortal();
    void portalBackBindsAgain();

private:
    bool Start(const QStringList& arguments);
    int Again(const QStringList& arguments);
    // Waits until the one open session has exactly `triggers` bound.
    bool BoundInOpenSession(const QStringList& triggers);
    void Activate(const QString& session, const QString& id);
    // Activates Home in `session` and waits until the window is `shown`, or is not.
    bool ActivatedTo(const QString& session, bool shown);
    bool WaitShown(bool shown);
    bool Quit();

    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QTemporaryDir cache_;
    std::unique_ptr<StationProcess> station_;
    FakePortal portal_;
    QTemporaryDir folder_;
    QProcess program_;
};

void ProgramPortalTest::initTestCase() {
    qDBusRegisterMetaType<FakeShortcut>();
    qDBusRegisterMetaType<QList<FakeShortcut>>();
    QVERIFY(xServer->StartWindowManager());
    QVERIFY(xServer->WaitForWindowManager());
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), cache_.path());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                        cache_.filePath(QStringLiteral("config")));
    // A Wayland session to the program; no compositor answers at that name.
    environment_.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("lumora-test-none"));
    environment_.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    station_ = std::make_unique<StationProcess>(QStringLiteral(LUMORA_STATION_PROGRAM));
    QVERIFY2(station_->Start(), "the station did not start");
    QVERIFY(QDBusConnection::sessionBus().registerVirtualObject(kPortalPath, &portal_,
                                                                QDBusConnection::SubPath));
}

void ProgramPortalTest::init() {
    portal_.Reset(FakePortal::Mode::Grant);
    QVERIFY(QDBusConnection::sessionBus().registerService(kPortal));
}

void ProgramPortalTest::cleanup() {
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished();
    }
    QDBusConnection::sessionBus().unregisterService(kPortal);
}

void ProgramPortalTest::cleanupTestCase() {
    station_.reset();
}

bool ProgramPortalTest::Start(const QStringList& arguments) {
    program_.setProcessChannelMode(QProcess::SeparateChannels);
    return StartCopy(QStringLiteral(LUMORA_PROGRAM), program_, folder_,
                     arguments + QStringList{QStringLiteral("--service"),
                                             QStringLiteral("http://") +
                                                 QString::fromLatin1(station_->host())},
                     environment_) &&
           WaitShown(true);
}

int ProgramPortalTest::Again(const QStringList& arguments) {
    return RunToEnd(QStringLiteral(LUMORA_PROGRAM), arguments, environment_, 40000).exitCode;
}

bool ProgramPortalTest::BoundInOpenSession(const QStringList& triggers) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        const QList<FakePortal::Session> open = portal_.Open();
        if (open.size() == 1 && open.first().bound) {
            QStringList ids;
            for (const FakeShortcut& shortcut : open.first().shortcuts) {
                // The key the user is offered is the one the program was told.
                if (shortcut.properties.value(QStringLiteral("preferred_trigger")).toString() !=
                        shortcut.id ||
                    shortcut.properties.value(QStringLiteral("description")).toString().isEmpty())
                    return false;
                ids << shortcut.id;
            }
            if (ids == triggers) return true;
        }
        QTest::qWait(50);
    }
    return false;
}

void ProgramPortalTest::Activate(const QString& session, const QString& id) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kPortalPath, kShortcuts, QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(12345)
           << QVariantMap();
    QDBusConnection::sessionBus().send(signal);
}

bool ProgramPortalTest::ActivatedTo(const QString& session, bool shown) {
    Activate(session, QStringLiteral("Home"));
    return WaitShown(shown);
}

bool ProgramPortalTest::WaitShown(bool shown) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && program_.state() == QProcess::Running) {
        if (MainWindowShown(program_.processId()) == shown) return true;
        QTest::qWait(100);
    }
    return false;
}

bool ProgramPortalTest::Quit() {
    return Again({QStringLiteral("--quit")}) == 0 && Ended(program_) &&
           program_.exitStatus() == QProcess::NormalExit && program_.exitCode() == 0;
}

void ProgramPortalTest::keyBoundThroughPortal_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("later");     // a later start's arguments
    QTest::addColumn<QStringList>("triggers");  // bound in the one open session; none: no session
    QTest::addColumn<int>("sessions");          // made in all
    QTest::newRow("Home by default") << QStringList{} << QStringList{} << QStringList{"Home"} << 1;
    QTest::newRow("--hot-key=ctrl+alt+l binds CTRL+ALT+l")
        << QStringList{"--hot-key=ctrl+alt+l"} << QStringList{} << QStringList{"CTRL+ALT+l"} << 1;
    QTest::newRow("--hot-key=none makes no session")
        << QStringList{"--hot-key=none"} << QStringList{} << QStringList{} << 0;
    QTest::newRow("a later start's --hot-key=F9 binds F9 in a new session")
        << QStringList{} << QStringList{"--hot-key=F9"} << QStringList{"F9"} << 2;
    QTest::newRow("a later start's --hot-key=none closes the session")
        << QStringList{} << QStringList{"--hot-key=none"} << QStringList{} << 1;
    QTest::newRow("a later start's --hot-key=Page_Up after none binds it")
        << QStringList{"--hot-key=none"} << QStringList{"--hot-key=PageUp"}
        << QStringList{"Page_Up"} << 1;
}

void ProgramPortalTest::keyBoundThroughPortal() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, later);
    QFETCH(QStringList, triggers);
    QFETCH(int, sessions);
    QVERIFY(Start(arguments));
    if (!later.isEmpty()) {
        // The key of the start is bound (Home), or no session made (none), before it moves.
        if (arguments.contains(QStringLiteral("--hot-key=none"))) {
            QTest::qWait(1000);
            QCOMPARE(portal_.sessions.size(), 0);
        } else {
            QVERIFY(BoundInOpenSession({QStringLiteral("Home")}));
        }
        QCOMPARE(Again(later), 0);
    }
    if (triggers.isEmpty()) {
        // Nothing more is asked of the portal: give a wrong program the time to ask.
        QTest::qWait(1500);
        QCOMPARE(portal_.Open().size(), 0);
    } else {
        QVERIFY(BoundInOpenSession(triggers));
    }
    QCOMPARE(portal_.sessions.size(), sessions);
    // The application id goes to the registry once, before the first session.
    QCOMPARE(portal_.registered, sessions > 0 ? QStringList{kApplicationId} : QStringList{});
    QVERIFY(Quit());
    QVERIFY(!program_.readAllStandardError().contains(kSaid));
}

void ProgramPortalTest::activatedTogglesWindow_data() {
    QTest::addColumn<bool>("minimised");
    QTest::newRow("a shown window hides, then shows") << false;
    QTest::newRow("a minimised window comes back") << true;
}

void ProgramPortalTest::activatedTogglesWindow() {
    QFETCH(bool, minimised);
    QVERIFY(Start({}));
    QVERIFY(BoundInOpenSession({QStringLiteral("Home")}));
    const QString session = portal_.Open().first().path;
    if (minimised) {
        const QString window =
            VisibleWindows(program_.processId(), QStringLiteral("lumora")).section(u'\n', 0, 0);
        QVERIFY(XDoTool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window}));
        QVERIFY(WaitShown(false));
        // The program learns of it from the window manager's note on the window, a moment later.
        QTest::qWait(500);
    } else {
        // Neither another session's activation, nor another shortcut, nor the X server's Home
        // (the portal holds the key: no grab stands in) touches the window.
        Activate(session + QStringLiteral("x"), QStringLiteral("Home"));
        Activate(session, QStringLiteral("F9"));
        QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
        QTest::qWait(1500);
        QVERIFY(MainWindowShown(program_.processId()));
        QVERIFY(ActivatedTo(session, false));
    }
    QVERIFY(ActivatedTo(session, true));
    QTest::qWait(300);
    QVERIFY(ActivatedTo(session, false));
    QVERIFY(ActivatedTo(session, true));
    QVERIFY(Quit());
}

void ProgramPortalTest::programRunsOnWithoutPortal_data() {
    QTest::addColumn<QString>("portal");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("the portal refuses the shortcuts (response 2)")
        << "refuse" << QByteArray("refused the shortcuts (response 2)");
    QTest::newRow("the user cancels the session (response 1)")
        << "cancel" << QByteArray("session was cancelled");
    QTest::newRow("the portal binds no key (no application id)")
        << "none bound" << QByteArray("bound no key");
    QTest::newRow("the portal has no global shortcuts")
        << "no interface" << QByteArray("has no global shortcuts");
    QTest::newRow("no portal on the bus") << "missing" << QByteArray("no desktop portal");
    QTest::newRow("the portal leaves the bus after binding")
        << "leaves" << QByteArray("left the session bus");
}

void ProgramPortalTest::programRunsOnWithoutPortal() {
    QFETCH(QString, portal);
    QFETCH(QByteArray, reason);
    if (portal == u"refuse") portal_.Reset(FakePortal::Mode::RefuseBind);
    if (portal == u"cancel") portal_.Reset(FakePortal::Mode::CancelSession);
    if (portal == u"none bound") portal_.Reset(FakePortal::Mode::BindNone);
    if (portal == u"no interface") portal_.Reset(FakePortal::Mode::NoInterface);
    if (portal == u"missing") QDBusConnection::sessionBus().unregisterService(kPortal);
    QVERIFY(Start({}));
    if (portal == u"leaves") {
        QVERIFY(BoundInOpenSession({QStringLiteral("Home")}));
        QVERIFY(QDBusConnection::sessionBus().unregisterService(kPortal));
    }
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += program_.readAllStandardError()).contains(reason), 20000);
    // The X11 grab stands in: Home in the X server hides the window and shows it again.
    QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
    QVERIFY(WaitShown(false));
    QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
    QVERIFY(WaitShown(true));
    QCOMPARE(Again({QStringLiteral("--toggle-window")}), 0);
    QVERIFY(WaitShown(false));
    QCOMPARE(Again({QStringLiteral("--toggle-window")}), 0);
    QVERIFY(WaitShown(true));
    QVERIFY(Quit());
    errors += program_.readAllStandardError();
    QCOMPARE(errors.count(kSaid), 1);
    QVERIFY2(errors.contains(reason), errors.constData());
    // Nothing is left open at a portal that refused.
    if (portal != u"leaves" && portal != u"none bound") QCOMPARE(portal_.Open().size(), 0);
}

// A portal restarted on the bus (it knows nothing of the sessions before) gets the key again, and
// the X11 grab that stood in meanwhile lets go of it.
void ProgramPortalTest::portalBackBindsAgain() {
    QVERIFY(Start({}));
    QVERIFY(BoundInOpenSession({QStringLiteral("Home")}));
    QVERIFY(QDBusConnection::sessionBus().unregisterService(kPortal));
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += program_.readAllStandardError()).contains(kSaid), 20000);
    portal_.Reset(FakePortal::Mode::Grant);
    QVERIFY(QDBusConnection::sessionBus().registerService(kPortal));
    QVERIFY(BoundInOpenSession({QStringLiteral("Home")}));
    QCOMPARE(portal_.registered, QStringList{kApplicationId});
    const QString session = portal_.Open().first().path;
    QVERIFY(XDoTool({QStringLiteral("key"), QStringLiteral("Home")}));
    QTest::qWait(1500);
    QVERIFY(MainWindowShown(program_.processId()));
    QVERIFY(ActivatedTo(session, false));
    QVERIFY(ActivatedTo(session, true));
    QVERIFY(Quit());
}

int main(int argc, char** argv) {
    XvfbServer server;
    SessionBus bus;
    const int unready =
        PrepareDesktop({"Xvfb", "xdotool", "dbus-daemon", "openbox", "xprop"}, server, bus);
    if (unready >= 0) return unready;
    xServer = &server;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    ProgramPortalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_portal.moc"
