// The desktop lyrics strip on a real X server with a compositing manager: how the window shows
// itself to the desktop (mapped, above others, without the focus, its class name), the pixels
// that reach the screen, close requests from the window system and dragging with the mouse.
#include <xcb/xcb.h>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "StripPixels.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/StripProcedure.h"
#include "lyrics/X11StripHints.h"
#include "platform/CodePage.h"
#include "support/XvfbServer.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// What a window manager sends when the user closes a window.
void SendCloseRequest(QWidget* window) {
    // The event is value-initialised, so the data words it leaves unset and its padding are zero.
    // Format 32 makes the server read the data as 32-bit words: the first holds the protocol atom
    // and the second the time, as a window manager fills them.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = X11Atom("WM_PROTOCOLS");
    event.data.data32[0] = X11Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With propagate off and an empty event mask, the X server delivers the event to the client
    // that created the destination window, which is this process's Qt connection. The flush sends
    // it at once, because callers only wait and then check.
    xcb_send_event(X11Connection(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(X11Connection());
}

// A compositing manager owns the _NET_WM_CM_S0 selection for screen 0. A failed request gives a
// null reply, which counts as no compositor; std::free on null does nothing.
bool CompositorRunning() {
    xcb_connection_t* connection = X11Connection();
    const auto cookie = xcb_get_selection_owner(connection, X11Atom("_NET_WM_CM_S0"));
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// Gives the window id in decimal, the form xwininfo and xprop take after -id and the form xdotool
// getwindowfocus prints, so the focus check can compare strings directly.
QString WindowId(QWidget* window) {
    return QString::number(window->winId());
}

}  // namespace

// Holds the server that main started and whether it started. QTest runs initTestCase before the
// other slots, and a failure or skip there stops them, so each later slot relies on the display,
// platform and compositor checks made there.
class TestStripOnX11 : public QObject {
    Q_OBJECT
public:
    // Keeps only a reference to the server, so the server must outlive the test object; main
    // creates it first.
    TestStripOnX11(XvfbServer& server, bool running) : server(server), running(running) {}

private slots:
    void initTestCase();
    void shownMappedAboveWithoutFocusWithItsClass();
    void screenShowsTheDesktopBetweenTheLetters();
    void closeRequestIgnoredUntilTheSessionEnds();
    void leftButtonDragMovesTheStrip();

private:
    XvfbServer& server;
    bool running;
};

// Failing when Xvfb exists but did not start, rather than skipping, keeps a broken display from
// passing unnoticed. The xcb platform check makes winId an X window id for the xprop and xwininfo
// calls. The compositor may take a while to claim its selection, so the last check polls for up to
// 10 s.
void TestStripOnX11::initTestCase() {
    if (!XvfbServer::Available()) QSKIP("Xvfb is not installed");
    QVERIFY2(running, "Xvfb did not start on any display from :90");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(server.Compositing(), "xcompmgr is missing or ended (scripts/bootstrap installs it)");
    QTRY_VERIFY_WITH_TIMEOUT(CompositorRunning(), 10000);
}

void TestStripOnX11::shownMappedAboveWithoutFocusWithItsClass() {
    // An active main window is shown first, so the focus check afterwards can tell whether showing
    // the strip took the focus from it.
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 300, 200);
    mainWindow.show();
    mainWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    LyricsWindow strip;
    QVERIFY(strip.Create());
    // The text is set while the strip is hidden, and Show then maps it with that text already
    // drawn.
    strip.SetNoClose(true);
    strip.Hide();
    strip.SetText(StringToText(QStringLiteral("欢迎进入简易小电台")));
    strip.Show();
    QWidget* window = strip.GetHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);  // time for a focus change, were there one
    const QString id = WindowId(window);

    // IsViewable means the window and all of its ancestors are mapped.
    QVERIFY(server.Run("xwininfo", {"-id", id}).contains("Map State: IsViewable"));
    QVERIFY(server.Run("xprop", {"-id", id, "WM_CLASS"})
                .contains("\"HalvikLyricsWindow\", \"HalvikLyricsWindow\""));
    QVERIFY(server.Run("xprop", {"-id", id, "WM_NAME"}).contains("\"HalvikLyricsWindow\""));
    const QString state = server.Run("xprop", {"-id", id, "_NET_WM_STATE"});
    QVERIFY2(state.contains("_NET_WM_STATE_ABOVE"), qPrintable(state));
    QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(state));
    // Tool windows carry no task-bar entry and no frame.
    QVERIFY(server.Run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"})
                .contains("_NET_WM_WINDOW_TYPE_UTILITY"));
    // The main window keeps the focus.
    const QString focus = server.Run("xdotool", {"getwindowfocus"}).trimmed();
    QCOMPARE(focus, WindowId(&mainWindow));
    QCOMPARE(QGuiApplication::focusWindow(), mainWindow.windowHandle());
    // Mapped last and above: the top of the root's stacking order (xwininfo lists top first).
    const QString tree = server.Run("xwininfo", {"-root", "-children"});
    // arg(..., 0, 16) gives unpadded lowercase hex with a 0x prefix, the form xwininfo prints. A
    // smaller index in the root's child list puts the strip above the main window.
    const qsizetype stripAt = tree.indexOf(QStringLiteral("0x%1").arg(window->winId(), 0, 16));
    const qsizetype mainAt = tree.indexOf(QStringLiteral("0x%1").arg(mainWindow.winId(), 0, 16));
    QVERIFY(stripAt >= 0 && mainAt >= 0);
    QVERIFY(stripAt < mainAt);
}

void TestStripOnX11::screenShowsTheDesktopBetweenTheLetters() {
    // A white desktop under the strip.
    QWidget desktop;
    // Anywhere the strip draws nothing, the composited screen should show this white.
    desktop.setPalette(QPalette(Qt::white));
    desktop.setAutoFillBackground(true);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));

    LyricsWindow strip;
    QVERIFY(strip.Create(600, 150));
    strip.SetFont("Tahoma", 90, true);
    strip.SetText(StringToText(QStringLiteral("国 Hi")));
    QWidget* window = strip.GetHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage picture = Straight(strip.Picture());
    const QRect where(strip.GetLeft(), strip.GetTop(), strip.GetWidth(), strip.GetHeight());

    // The compositor paints shortly after the window's contents arrive.
    int clearSeen = 0, inkSeen = 0, wrong = 0;
    // The lambda grabs the root window (id 0) over the strip's rectangle. A fully transparent
    // drawn pixel must show near white, and a fully opaque one its own colour, within a distance
    // of 8. Partly transparent edge pixels are skipped because their blend varies. The counters
    // are reset on every call because QTRY calls it again until it passes or 5 s pass.
    const auto compare = [&] {
        const QImage screen =
            QGuiApplication::primaryScreen()
                ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                .toImage()
                .convertToFormat(QImage::Format_ARGB32);
        clearSeen = inkSeen = wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb drawn = picture.pixel(x, y);
                const QRgb shown = screen.pixel(x, y);
                if (qAlpha(drawn) == 0) {
                    ++clearSeen;
                    wrong += ColourDistance(shown, qRgb(255, 255, 255)) > 8;
                } else if (qAlpha(drawn) == 255) {
                    ++inkSeen;
                    wrong += ColourDistance(shown, drawn) > 8;
                }
            }
        return wrong == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(compare(), 5000);
    // These floors keep the comparison from passing on a picture with almost nothing in it: over
    // half of the pixels must be clear, and more than 1000 must be ink.
    QVERIFY(clearSeen > picture.width() * picture.height() / 2);
    QVERIFY(inkSeen > 1000);
}

void TestStripOnX11::closeRequestIgnoredUntilTheSessionEnds() {
    LyricsWindow strip;
    QVERIFY(strip.Create(400, 100));
    // With close protection on, a window manager's delete request must leave the strip mapped.
    strip.SetNoClose(true);
    strip.SetText("close");
    QWidget* window = strip.GetHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    SendCloseRequest(window);
    // Leaves time for the client message to come back from the server and be handled before
    // checking.
    QTest::qWait(300);
    QVERIFY(window->isVisible());
    QVERIFY(server.Run("xwininfo", {"-id", WindowId(window)}).contains("IsViewable"));

    // After the session-end query, the same request hides the strip. xwininfo still finds the
    // window id, now unmapped, so the window is hidden but not destroyed.
    QueryEndSession();
    SendCloseRequest(window);
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(server.Run("xwininfo", {"-id", WindowId(window)}).contains("IsUnMapped"));
}

void TestStripOnX11::leftButtonDragMovesTheStrip() {
    LyricsWindow strip;
    QVERIFY(strip.Create(600, 150));
    strip.SetText(StringToText(QStringLiteral("拖动")));
    QWidget* window = strip.GetHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QPoint before(strip.GetLeft(), strip.GetTop());
    // On a letter: only the drawn pixels take the mouse.
    const QImage picture = strip.Picture();
    // The scan takes the first fully opaque pixel in row order. The drag must start on ink, so the
    // press lands on the strip.
    QPoint letter(-1, -1);
    for (int y = 0; y < picture.height() && letter.x() < 0; ++y)
        for (int x = 0; x < picture.width() && letter.x() < 0; ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) letter = QPoint(x, y);
    QVERIFY(letter.x() >= 0);
    // The picture's pixel offset added to the strip's screen origin gives the screen point to
    // grab.
    const QPoint grip = before + letter;
    const QPoint to = grip + QPoint(-120, -200);
    // One xdotool run carries out press, move and release in order, as a real drag would.
    server.Run("xdotool",
               {"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1",
                "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    QTRY_COMPARE(QPoint(strip.GetLeft(), strip.GetTop()), before + QPoint(-120, -200));
    const QString info = server.Run("xwininfo", {"-id", WindowId(window)});
    // Besides Qt's geometry, the X server's own position must show the move of -120, -200.
    // xwininfo puts two spaces after the colon.
    QVERIFY(info.contains(QStringLiteral("Absolute upper-left X:  %1").arg(before.x() - 120)));
    QVERIFY(info.contains(QStringLiteral("Absolute upper-left Y:  %1").arg(before.y() - 200)));
}

int main(int argc, char** argv) {
    // The server comes before the application, which connects to it.
    XvfbServer server;
    // 90 is the first display number tried. The compositor starts only on a running server, and
    // running is handed to the test, so initTestCase reports a failed start instead of main ending
    // early.
    const bool running = server.StartForQt(1280, 1024, 90);
    if (running) server.StartCompositor();
    QApplication application(argc, argv);
    TestStripOnX11 test(server, running);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lyricsstrip_x11.moc"
