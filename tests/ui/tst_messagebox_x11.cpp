// The main window's message box on a real X server under a window manager: it belongs to the
// window (its transient, no task-bar entry of its own), holds back clicks on the window while it
// is up, and lets a close of the window from the window system through, which then ends the box.
#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/CodePage.h"
#include "service/CurrentSong.h"
#include "support/XvfbServer.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"

using namespace lumora;
using namespace lumora::test;

namespace {

xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name) {
    const auto cookie =
        xcb_intern_atom(Connection(), 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(Connection(), cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What a window manager sends when the user closes a window.
void SendCloseRequest(QWidget& window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(Connection(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(Connection());
}

// The window the X window `window` says it belongs to (WM_TRANSIENT_FOR), 0 for none.
xcb_window_t TransientFor(QWidget& window) {
    const auto cookie = xcb_get_property(Connection(), 0, static_cast<xcb_window_t>(window.winId()),
                                         XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(Connection(), cookie, nullptr);
    xcb_window_t owner = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&owner, xcb_get_property_value(reply), 4);
    std::free(reply);
    return owner;
}

QMessageBox* ShownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

}  // namespace

class TestMessageBoxOnX11 : public QObject {
    Q_OBJECT
public:
    TestMessageBoxOnX11(XvfbServer& server, bool running) : server(server), running(running) {}

private slots:
    void initTestCase();
    void boxBelongsToTheWindow_data();
    void boxBelongsToTheWindow();

private:
    // A left click at the centre of `control`, through the X server.
    void Click(QWidget& control) {
        const QPoint at = control.mapToGlobal(control.rect().center());
        server.Run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
    }

    XvfbServer& server;
    bool running;
};

void TestMessageBoxOnX11::initTestCase() {
    if (!XvfbServer::Available()) QSKIP("Xvfb is not installed");
    QVERIFY2(running, "Xvfb did not start on any display from :130");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(server.Managing(), "openbox is missing or ended (scripts/bootstrap installs it)");
    QVERIFY2(server.WaitForWindowManager(), "openbox did not take the screen");
}

void TestMessageBoxOnX11::boxBelongsToTheWindow_data() {
    QTest::addColumn<QString>("whileUp");
    QTest::addColumn<bool>("windowClosed");
    QTest::newRow("the window closed by the window system: the close goes through")
        << QStringLiteral("close the window") << true;
    QTest::newRow("a click on the window is held back; OK ends the box")
        << QStringLiteral("click the window, then OK") << false;
}

void TestMessageBoxOnX11::boxBelongsToTheWindow() {
    QFETCH(QString, whileUp);
    QFETCH(bool, windowClosed);
    CurrentSong song;
    MainWindow window(song);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
    QTest::qWait(300);  // placed and framed by the window manager
    QSignalSpy closing(&window, &MainWindow::closing);
    QSignalSpy settingsClicked(window.设置, &QAbstractButton::clicked);

    QPointer<QMessageBox> box;
    xcb_window_t transientFor = 0;
    xcb_window_t windowId = 0;  // taken while the box is up: a closed window may get a new one
    bool acted = false;
    QTimer step;
    step.setInterval(100);
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (acted || ShownBox() == nullptr || !ShownBox()->windowHandle()->isExposed()) return;
        acted = true;
        box = ShownBox();
        transientFor = TransientFor(*box);
        windowId = static_cast<xcb_window_t>(window.winId());
        if (whileUp == QStringLiteral("close the window")) {
            SendCloseRequest(window);
        } else {
            Click(*window.设置);
            QTest::qWait(500);
            Click(*box->button(QMessageBox::Ok));
        }
    });
    step.start();
    // Never left waiting: a box still up after 20 s is closed, and the checks below fail.
    QTimer::singleShot(20000, [] {
        if (QMessageBox* up = ShownBox()) up->close();
    });
    window.ShowMessage(Utf8ToText("信息："), Utf8ToText("歌曲下载完毕，在您的桌面上！"));
    step.stop();

    QVERIFY(acted);
    QVERIFY(windowId != 0);
    QCOMPARE(transientFor, windowId);
    QCOMPARE(closing.count(), windowClosed ? 1 : 0);
    QCOMPARE(window.WindowClosed(), windowClosed);
    QCOMPARE(settingsClicked.count(), 0);
    QTRY_VERIFY(box.isNull() || !box->isVisible());
}

int main(int argc, char** argv) {
    // The server comes before the application, which connects to it.
    XvfbServer server;
    const bool running = server.StartForQt(1024, 768, 130);
    if (running) server.StartWindowManager();
    QApplication application(argc, argv);
    TestMessageBoxOnX11 test(server, running);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagebox_x11.moc"
