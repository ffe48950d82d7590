// The global hot key on a private X server: Home grabbed on the root window reaches the program
// whatever Num Lock and Caps Lock say and wherever the keyboard's mapping puts it, a key another
// client holds gives id 0, and a released key is free again for others. Presses are sent through
// the X server as a keyboard's are.
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

#include "platform/GlobalHotKey.h"
#include "support/XvfbServer.h"

using lumora::GlobalHotKey;

namespace {

bool HaveXTools() {
    return lumora::test::XvfbServer::Available() &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Types `keys` (xdotool key names, e.g. "Home" or "shift+Home") through the X server.
void Type(const QStringList& keys) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), QStringList{"key"} + keys), 0);
}

// The key codes of the keyboard's mapping (xmodmap -pke) that carry `keysym` in their first
// column; with an empty name, those that carry nothing at all.
QList<int> KeyCodes(const QString& keysym) {
    QProcess xmodmap;
    xmodmap.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    if (!xmodmap.waitForFinished(10000)) return {};
    QList<int> codes;
    static const QRegularExpression line(QStringLiteral(R"(^keycode\s+(\d+) =\s*(\S*))"));
    for (const QString& text : QString::fromLatin1(xmodmap.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch() && match.captured(2) == keysym) codes << match.captured(1).toInt();
    }
    return codes;
}

xcb_connection_t* QtConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The modifier and lock state the X server holds now (as in the state of a key event).
uint16_t ServerState() {
    xcb_connection_t* connection = QtConnection();
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, RootOf(connection)), nullptr);
    const uint16_t state = reply ? reply->mask & 0xFF : 0xFFFF;
    free(reply);
    return state;
}

// Another program on the same display, which grabs keys for itself.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {}
    // Lets go of its grabs and waits until the server has done so, then disconnects (the
    // server would drop the grabs on disconnecting too, but at a moment of its own).
    ~OtherClient() {
        if (!xcb_connection_has_error(connection_)) {
            xcb_ungrab_key(connection_, XCB_GRAB_ANY, RootOf(connection_), XCB_MOD_MASK_ANY);
            free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        }
        xcb_disconnect(connection_);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // Grabs Home with no modifier on the root window; true when the server granted it.
    bool GrabHome() {
        if (xcb_connection_has_error(connection_)) return false;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_Home);
        bool granted = codes && codes[0] != XCB_NO_SYMBOL;
        for (xcb_keycode_t* code = codes; granted && *code != XCB_NO_SYMBOL; ++code)
            granted = GrabCode(*code);
        free(codes);
        xcb_key_symbols_free(symbols);
        return granted;
    }

    // Grabs key code `code` with no modifier on the root window; true when granted.
    bool GrabCode(xcb_keycode_t code) {
        if (xcb_connection_has_error(connection_)) return false;
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            connection_, 0, RootOf(connection_), 0, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        const bool granted = error == nullptr;
        free(error);
        return granted;
    }

private:
    xcb_connection_t* connection_;
};

}  // namespace

class TestGlobalHotKey : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pressReachesRegistration_data();
    void pressReachesRegistration();
    void keyTakenByAnotherProgram();
    void unregisterReleasesTheKey();
    void destructionReleasesTheKey();
    void grabFollowsTheKeyboardMapping();
    void refusals_data();
    void refusals();
    void portalTriggerNamesTheKey_data();
    void portalTriggerNamesTheKey();

private:
    // Presses End, registered for the purpose, and waits for its feedback: the X server keeps
    // the order of events, so any feedback of the keys pressed before it has arrived by then.
    void Settle(QSignalSpy& spy, int endId) {
        const qsizetype before = spy.size();
        Type({"End"});
        QTRY_VERIFY(spy.size() > before && spy.last().at(0).toInt() == endId);
        spy.removeLast();
    }

    // Presses Home until a report arrives, as a user presses a key again that did nothing: the
    // program hears of a new keyboard mapping only when its events are handled, and a press
    // before that goes where the old mapping's grabs send it. False when none arrives.
    bool PressHomeUntilReported(QSignalSpy& spy) {
        const qsizetype before = spy.size();
        QElapsedTimer waited;
        waited.start();
        while (spy.size() == before && waited.elapsed() < 15000) {
            Type({"Home"});
            QTest::qWait(200);
        }
        return spy.size() > before;
    }
};

void TestGlobalHotKey::initTestCase() {
    if (!HaveXTools()) QSKIP("Xvfb or xdotool is not installed");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Locks off, whatever an earlier run left.
    const uint16_t state = ServerState();
    QVERIFY(state != 0xFFFF);
    if (state & XCB_MOD_MASK_LOCK) Type({"Caps_Lock"});
    if (state & XCB_MOD_MASK_2) Type({"Num_Lock"});
    QCOMPARE(ServerState(), uint16_t(0));
}

void TestGlobalHotKey::pressReachesRegistration_data() {
    QTest::addColumn<QStringList>("locks");  // lock keys toggled on for the row
    QTest::addColumn<uint16_t>("lockState");

    QTest::newRow("no lock on") << QStringList{} << uint16_t(0);
    QTest::newRow("Num Lock on") << QStringList{"Num_Lock"} << uint16_t(XCB_MOD_MASK_2);
    QTest::newRow("Caps Lock on") << QStringList{"Caps_Lock"} << uint16_t(XCB_MOD_MASK_LOCK);
    QTest::newRow("both locks on")
        << QStringList{"Num_Lock", "Caps_Lock"} << uint16_t(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK);
}

void TestGlobalHotKey::pressReachesRegistration() {
    QFETCH(QStringList, locks);
    QFETCH(uint16_t, lockState);

    GlobalHotKey hotKey;
    QSignalSpy spy(&hotKey, &GlobalHotKey::Pressed);
    const int id = hotKey.Register(Qt::Key_Home);
    const int endId = hotKey.Register(Qt::Key_End);
    QVERIFY(id > 0);
    QVERIFY(endId > 0 && endId != id);
    if (!locks.isEmpty()) Type(locks);
    QCOMPARE(ServerState(), lockState);

    Type({"Home"});
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), id);
    // With a modifier it is another key, not the registered one.
    Type({"shift+Home", "ctrl+Home"});
    Settle(spy, endId);
    QCOMPARE(spy.size(), 1);

    if (!locks.isEmpty()) Type(locks);
    QCOMPARE(ServerState(), uint16_t(0));
}

void TestGlobalHotKey::keyTakenByAnotherProgram() {
    auto other = std::make_unique<OtherClient>();
    QVERIFY(other->GrabHome());

    GlobalHotKey hotKey;
    QSignalSpy spy(&hotKey, &GlobalHotKey::Pressed);
    QCOMPARE(hotKey.Register(Qt::Key_Home), 0);
    // The program runs on: other keys still register and arrive, Home does not.
    const int endId = hotKey.Register(Qt::Key_End);
    QVERIFY(endId > 0);
    Type({"Home"});
    Settle(spy, endId);
    QCOMPARE(spy.size(), 0);

    // Once the other program has gone, the key can be had.
    other.reset();
    const int id = hotKey.Register(Qt::Key_Home);
    QVERIFY(id > 0);
    Type({"Home"});
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), id);
}

void TestGlobalHotKey::unregisterReleasesTheKey() {
    GlobalHotKey hotKey;
    QSignalSpy spy(&hotKey, &GlobalHotKey::Pressed);
    const int id = hotKey.Register(Qt::Key_Home);
    const int endId = hotKey.Register(Qt::Key_End);
    QVERIFY(id > 0 && endId > 0);
    Type({"Home"});
    QTRY_COMPARE(spy.size(), 1);

    QVERIFY(hotKey.Unregister(id));
    QVERIFY(!hotKey.Unregister(id));
    Type({"Home", "Num_Lock", "Home", "Num_Lock"});
    Settle(spy, endId);
    QCOMPARE(spy.size(), 1);
    {
        // Released at the server: another program can take it now, and this one cannot.
        OtherClient other;
        QVERIFY(other.GrabHome());
        QCOMPARE(hotKey.Register(Qt::Key_Home), 0);
    }
    // Registered again, under a new id.
    const int again = hotKey.Register(Qt::Key_Home);
    QVERIFY(again > endId);
    Type({"Home"});
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), again);
}

void TestGlobalHotKey::destructionReleasesTheKey() {
    {
        GlobalHotKey hotKey;
        QVERIFY(hotKey.Register(Qt::Key_Home) > 0);
        OtherClient other;
        QVERIFY(!other.GrabHome());
    }
    OtherClient other;
    QVERIFY(other.GrabHome());
}

void TestGlobalHotKey::grabFollowsTheKeyboardMapping() {
    const QList<int> home = KeyCodes(QStringLiteral("Home"));
    const QList<int> unused = KeyCodes(QString());
    QCOMPARE(home.size(), 1);
    QVERIFY(!unused.isEmpty());
    const QString homeCode = QString::number(home.first());
    const QString otherCode = QString::number(unused.last());
    // The layout the server started with, whatever happens below.
    const auto restore = qScopeGuard([] {
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), "us"});
    });

    GlobalHotKey hotKey;
    QSignalSpy spy(&hotKey, &GlobalHotKey::Pressed);
    const int id = hotKey.Register(Qt::Key_Home);
    QVERIFY(id > 0);

    // xmodmap moves Home to another key (as a new keyboard or a layout can): the core mapping
    // changes.
    QCOMPARE(QProcess::execute(QStringLiteral("xmodmap"), {"-e", "keycode " + homeCode + " =", "-e",
                                                           "keycode " + otherCode + " = Home"}),
             0);
    QTRY_COMPARE(KeyCodes(QStringLiteral("Home")), QList<int>{unused.last()});
    QVERIFY(PressHomeUntilReported(spy));
    QCOMPARE(spy.last().at(0).toInt(), id);

    // setxkbmap loads a whole new keyboard description: Home is back on its own key.
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us"}), 0);
    QTRY_COMPARE(KeyCodes(QStringLiteral("Home")), home);
    QVERIFY(PressHomeUntilReported(spy));
    QCOMPARE(spy.last().at(0).toInt(), id);
    // The key Home left is let go of: another program can have it.
    OtherClient other;
    QVERIFY(other.GrabCode(static_cast<xcb_keycode_t>(unused.last())));
    QVERIFY(!other.GrabHome());
}

void TestGlobalHotKey::refusals_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("registerFirst");  // the same key registered here before

    QTest::newRow("the same key twice in one program") << int(Qt::Key_Home) << true;
    QTest::newRow("a key the layer does not offer") << int(Qt::Key_VolumeUp) << false;
    QTest::newRow("no key at all") << int(Qt::Key_unknown) << false;
}

void TestGlobalHotKey::refusals() {
    QFETCH(int, key);
    QFETCH(bool, registerFirst);

    GlobalHotKey hotKey;
    if (registerFirst) QVERIFY(hotKey.Register(static_cast<Qt::Key>(key)) > 0);
    QCOMPARE(hotKey.Register(static_cast<Qt::Key>(key)), 0);
    QVERIFY(!hotKey.Unregister(0));
    QVERIFY(!hotKey.Unregister(12345));
}

void TestGlobalHotKey::portalTriggerNamesTheKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("Home alone") << int(Qt::Key_Home) << int(Qt::NoModifier) << "Home";
    QTest::newRow("a letter is its unshifted keysym")
        << int(Qt::Key_L) << int(Qt::ControlModifier | Qt::AltModifier) << "CTRL+ALT+l";
    QTest::newRow("a function key") << int(Qt::Key_F9) << int(Qt::NoModifier) << "F9";
    QTest::newRow("F12, the last") << int(Qt::Key_F12) << int(Qt::NoModifier) << "F12";
    QTest::newRow("a digit with Shift") << int(Qt::Key_7) << int(Qt::ShiftModifier) << "SHIFT+7";
    QTest::newRow("Meta is LOGO") << int(Qt::Key_End) << int(Qt::MetaModifier) << "LOGO+End";
    QTest::newRow("all four modifiers in one order")
        << int(Qt::Key_Z)
        << int(Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)
        << "CTRL+ALT+SHIFT+LOGO+z";
    QTest::newRow("Page Up by its XKB name")
        << int(Qt::Key_PageUp) << int(Qt::NoModifier) << "Page_Up";
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << "Page_Down";
    QTest::newRow("a key the hot key does not offer")
        << int(Qt::Key_VolumeUp) << int(Qt::ControlModifier) << "";
    QTest::newRow("F13 is not offered") << int(Qt::Key_F13) << int(Qt::NoModifier) << "";
}

void TestGlobalHotKey::portalTriggerNamesTheKey() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, trigger);
    QCOMPARE(lumora::PortalTrigger(static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers)),
             trigger);
}

int main(int argc, char** argv) {
    // The X11 grab is what is tested here: not the portal's way of a Wayland session.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    lumora::test::XvfbServer xvfb;
    std::vector<char*> arguments(argv, argv + argc);
    char platform[] = "-platform";
    char xcb[] = "xcb";
    if (HaveXTools()) {
        if (!xvfb.Start(1024, 768, 80)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        qputenv("DISPLAY", xvfb.display());
        arguments.insert(arguments.begin() + 1, {platform, xcb});
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QGuiApplication application(count, arguments.data());
    TestGlobalHotKey test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_globalhotkey.moc"
