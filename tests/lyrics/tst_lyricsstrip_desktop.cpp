// The desktop lyrics strip on a desktop as users have it: a real window manager (openbox, which
// drops a window's states when it is unmapped), with and without a compositing manager. Clicks
// between the letters reach the window underneath, a press on a letter drags the strip, the
// strip stays out of task bars after hiding and showing, and without a compositing manager the
// desktop shows between the letters, not a black bar.
#include <xcb/xcb.h>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "StripPixels.h"
#include "StripX11.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/X11StripHints.h"
#include "platform/CodePage.h"
#include "support/XvfbServer.h"

using namespace lumora;
using namespace lumora::test;

namespace {

QString WindowId(const QWidget* window) {
    return QString::number(window->winId());
}

QString Number(int value) {
    return QString::number(value);
}

// A white window over the screen, under the strip, that records where it was pressed. One
// column short of the screen's width: openbox stacks a focused frameless window of the screen's
// size as a full-screen one, above the windows that stay above others.
class Desktop : public QWidget {
public:
    Desktop() : QWidget(nullptr, Qt::FramelessWindowHint) {
        setPalette(QPalette(Qt::white));
        setAutoFillBackground(true);
        setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, -1, 0));
    }
    QList<QPoint> presses;  // global positions

protected:
    void mousePressEvent(QMouseEvent* event) override {
        presses << event->globalPosition().toPoint();
    }
};

// What the screen shows of `picture` at `where` over a white desktop: the clear pixels white,
// the opaque ones their colour and, when `blended`, the partly covered ones blended over white
// by their alpha. Counts of the pixels checked and of those that are wrong.
struct ScreenCheck {
    int clear = 0;
    int ink = 0;
    int partial = 0;
    int wrong = 0;
};

ScreenCheck CompareScreen(const QImage& picture, const QRect& where, bool blended) {
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    ScreenCheck check;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb drawn = picture.pixel(x, y);
            const QRgb shown = screen.pixel(x, y);
            const int alpha = qAlpha(drawn);
            if (alpha == 0) {
                ++check.clear;
                check.wrong += ColourDistance(shown, qRgb(255, 255, 255)) > 8;
            } else if (alpha == 255) {
                ++check.ink;
                check.wrong += ColourDistance(shown, drawn) > 8;
            } else if (blended && alpha > 40 && alpha < 215) {
                ++check.partial;
                const QRgb over = Mix(qRgb(255, 255, 255), drawn, alpha / 255.0);
                check.wrong += ColourDistance(shown, over) > 10;
            }
        }
    return check;
}

}  // namespace

class TestStripOnDesktop : public QObject {
    Q_OBJECT
public:
    TestStripOnDesktop(XvfbServer& server, bool running) : server(server), running(running) {}

private slots:
    void initTestCase();
    void pressesBetweenTheLettersReachTheWindowBelow_data();
    void pressesBetweenTheLettersReachTheWindowBelow();
    void statesHoldAfterHidingAndShowing_data();
    void statesHoldAfterHidingAndShowing();
    void followsTheCompositingManager();

private:
    // Starts or ends the compositing manager and waits until the screen's selection says so.
    void SetCompositing(bool on);
    // Shows the desktop, then over it the strip, `width` wide, with large letters and room
    // between them.
    void ShowOverDesktop(Desktop& desktop, LyricsWindow& strip, int width);

    XvfbServer& server;
    bool running;
};

void TestStripOnDesktop::initTestCase() {
    if (!XvfbServer::Available()) QSKIP("Xvfb is not installed");
    QVERIFY2(running, "Xvfb did not start on any display from :100");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(server.Managing(), "openbox is missing or ended (scripts/bootstrap installs it)");
    QVERIFY2(server.WaitForWindowManager(), "openbox did not take the screen");
}

void TestStripOnDesktop::SetCompositing(bool on) {
    if (on) {
        if (!server.Compositing())
            QVERIFY2(server.StartCompositor(),
                     "xcompmgr is missing (scripts/bootstrap installs it)");
    } else {
        server.StopCompositor();
    }
    QTRY_COMPARE_WITH_TIMEOUT(SelectionOwned("_NET_WM_CM_S0"), on, 10000);
}

void TestStripOnDesktop::ShowOverDesktop(Desktop& desktop, LyricsWindow& strip, int width) {
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop, 20000));
    QVERIFY(strip.Create(width, 150));
    strip.SetFont("Tahoma", 90, true);
    strip.SetText(StringToText(QStringLiteral("国 Hi")));
    QVERIFY(QTest::qWaitForWindowExposed(strip.GetHandle(), 20000));
}

void TestStripOnDesktop::pressesBetweenTheLettersReachTheWindowBelow_data() {
    QTest::addColumn<bool>("compositing");
    QTest::newRow("with a compositing manager") << true;
    QTest::newRow("without a compositing manager") << false;
}

void TestStripOnDesktop::pressesBetweenTheLettersReachTheWindowBelow() {
    QFETCH(bool, compositing);
    SetCompositing(compositing);
    Desktop desktop;
    LyricsWindow strip;
    ShowOverDesktop(desktop, strip, 700);
    if (QTest::currentTestFailed()) return;
    QWidget* window = strip.GetHandle();
    QTRY_VERIFY_WITH_TIMEOUT(Viewable(window), 20000);
    const QImage picture = Straight(strip.Picture());
    const QPoint before(strip.GetLeft(), strip.GetTop());
    QTRY_COMPARE(window->geometry().topLeft(), before);

    // A clear pixel well away from the letters, their outline and shadow.
    const QPoint clear = PixelWithin(picture, 0, 6);
    QVERIFY(clear.x() >= 0);
    const QPoint through = before + clear;
    server.Run("xdotool", {"mousemove", Number(through.x()), Number(through.y()), "click", "1"});
    QTRY_VERIFY2_WITH_TIMEOUT(desktop.presses.contains(through),
                              "the press did not reach the window below", 10000);
    QCOMPARE(QPoint(strip.GetLeft(), strip.GetTop()), before);

    // Inside a stroke of 国: the press takes the strip along.
    const QPoint letter = PixelWithin(picture, 255, 3);
    QVERIFY(letter.x() >= 0);
    const QPoint grip = before + letter;
    const QPoint step = grip + QPoint(-40, -60);
    const QPoint to = grip + QPoint(-90, -200);
    desktop.presses.clear();
    // In steps, with pauses, as a hand moves.
    server.Run("xdotool", {"mousemove",
                           Number(grip.x()),
                           Number(grip.y()),
                           "mousedown",
                           "1",
                           "sleep",
                           "0.3",
                           "mousemove",
                           Number(step.x()),
                           Number(step.y()),
                           "sleep",
                           "0.3",
                           "mousemove",
                           Number(to.x()),
                           Number(to.y()),
                           "sleep",
                           "0.3",
                           "mousemove",
                           Number(to.x() + 1),
                           Number(to.y()),
                           "mousemove",
                           Number(to.x()),
                           Number(to.y()),
                           "sleep",
                           "0.3",
                           "mouseup",
                           "1"});
    QTRY_COMPARE_WITH_TIMEOUT(QPoint(strip.GetLeft(), strip.GetTop()), before + QPoint(-90, -200),
                              10000);
    QVERIFY(desktop.presses.isEmpty());
}

void TestStripOnDesktop::statesHoldAfterHidingAndShowing_data() {
    QTest::addColumn<bool>("waitEachStep");  // for the window manager to follow each step
    QTest::newRow("each step seen by the window manager") << true;
    QTest::newRow("hidden and shown at once") << false;
}

void TestStripOnDesktop::statesHoldAfterHidingAndShowing() {
    QFETCH(bool, waitEachStep);
    LyricsWindow strip;
    QVERIFY(strip.Create());
    QWidget* window = strip.GetHandle();
    const QString id = WindowId(window);
    const auto mapped = [window] { return Viewable(window); };
    strip.SetText(StringToText(QStringLiteral("欢迎进入简易小电台")));
    // The machine may be busy: the window manager gets time.
    QTRY_VERIFY_WITH_TIMEOUT(mapped(), 20000);
    for (int round = 0; round < 2; ++round) {
        strip.Hide();
        if (waitEachStep) QTRY_VERIFY_WITH_TIMEOUT(!mapped(), 20000);
        strip.Show();
        if (waitEachStep) QTRY_VERIFY_WITH_TIMEOUT(mapped(), 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(mapped(), 20000);
    const auto states = [&] { return server.Run("xprop", {"-id", id, "_NET_WM_STATE"}); };
    QTRY_VERIFY2_WITH_TIMEOUT(states().contains("_NET_WM_STATE_SKIP_TASKBAR") &&
                                  states().contains("_NET_WM_STATE_SKIP_PAGER") &&
                                  states().contains("_NET_WM_STATE_ABOVE"),
                              qPrintable(states()), 20000);
    // The window manager settles: the states stay.
    QTest::qWait(500);
    const QString settled = states();
    QVERIFY2(settled.contains("_NET_WM_STATE_SKIP_TASKBAR") &&
                 settled.contains("_NET_WM_STATE_SKIP_PAGER") &&
                 settled.contains("_NET_WM_STATE_ABOVE"),
             qPrintable(settled));
    QVERIFY(server.Run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"})
                .contains("_NET_WM_WINDOW_TYPE_UTILITY"));
}

void TestStripOnDesktop::followsTheCompositingManager() {
    SetCompositing(false);
    Desktop desktop;
    LyricsWindow strip;
    ShowOverDesktop(desktop, strip, 600);
    if (QTest::currentTestFailed()) return;
    const QImage picture = Straight(strip.Picture());
    const QRect where(strip.GetLeft(), strip.GetTop(), strip.GetWidth(), strip.GetHeight());

    ScreenCheck check;
    const auto report = [&check] {
        return qPrintable(QStringLiteral("%1 of %2 clear, %3 ink and %4 partial pixels wrong")
                              .arg(check.wrong)
                              .arg(check.clear)
                              .arg(check.ink)
                              .arg(check.partial));
    };
    // Without a compositing manager: white between the letters, the letters in their colours.
    QTRY_VERIFY2_WITH_TIMEOUT((check = CompareScreen(picture, where, false)).wrong == 0, report(),
                              5000);
    QVERIFY(check.clear > picture.width() * picture.height() / 2);
    QVERIFY(check.ink > 1000);

    // A compositing manager starts: the edges and the shadow are blended again.
    SetCompositing(true);
    QTRY_VERIFY2_WITH_TIMEOUT((check = CompareScreen(picture, where, true)).wrong == 0, report(),
                              10000);
    QVERIFY(check.partial > 200);

    // And ends: back to the shaped strip.
    SetCompositing(false);
    QTRY_VERIFY2_WITH_TIMEOUT((check = CompareScreen(picture, where, false)).wrong == 0, report(),
                              10000);
}

int main(int argc, char** argv) {
    // The server comes before the application, which connects to it.
    XvfbServer server;
    const bool running = server.StartForQt(1280, 1024, 100);
    if (running) server.StartWindowManager();
    QApplication application(argc, argv);
    TestStripOnDesktop test(server, running);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lyricsstrip_desktop.moc"
