// The desktop lyrics strip under KDE's KWin 5.27, started by the test, in both of its sessions:
//
// - `tst_lyricsstrip_kwin wayland`: kwin_wayland nested in an Xvfb, with XWayland. The strip is a
//   layer surface at its place at the bottom of the output, above a focused native window (the
//   witness) and shown while that window is active; clicks between its letters reach the witness,
//   presses on its letters do not and drag it; it is in no window list of KWin's. Input is KWin's
//   own pointer (xdotool on the Xvfb that KWin's output is a window of); pictures are that Xvfb's.
// - `tst_lyricsstrip_kwin x11`: kwin_x11 managing and compositing an Xvfb, as in a Plasma X11
//   session. The X11 strip stays mapped and shown above another program's active window (KWin
//   hides utility windows of inactive applications), out of the task bar, without the focus,
//   and clicks between its letters reach the other program's window.
//
// KWin's view of its windows comes from its scripting interface. Without KWin, Xvfb or xdotool
// the test is skipped, and so when KWin cannot start here (the reason is printed).
#include <xcb/xcb.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "StripPixels.h"
#include "StripX11.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/StripProcedure.h"
#include "lyrics/WaylandStrip.h"
#include "lyrics/X11StripHints.h"
#include "platform/CodePage.h"
#include "support/ChildOutput.h"
#include "support/KWinNested.h"
#include "support/WaylandWitness.h"
#include "support/XvfbServer.h"

using namespace lumora;
using namespace lumora::test;

namespace {

constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;

QString Number(int value) {
    return QString::number(value);
}

// KWin's windows as its scripting interface sees them: those of its client list (what task
// bars and window switchers are made from), each with the fields below; `stack` is the place in
// KWin's stacking order (higher is above).
struct KWinWindows {
    QJsonArray clients;
    bool read = false;
};

KWinWindows ReadWindows(KWinBase& kwin) {
    const QStringList reports = kwin.Script(QStringLiteral(
        "function describe(w) {\n"
        "  const g = w.frameGeometry;\n"
        "  return {caption: String(w.caption), cls: String(w.resourceClass), skip: w.skipTaskbar,\n"
        "          x: g.x, y: g.y, w: g.width, h: g.height, active: w.active,\n"
        "          hidden: w.hidden, minimized: w.minimized, keepAbove: w.keepAbove,\n"
        "          stack: w.stackingOrder, window: w.windowId};\n"
        "}\n"
        "report('clients ' + JSON.stringify(workspace.clientList().map(describe)));\n"));
    KWinWindows windows;
    for (const QString& line : reports)
        if (line.startsWith(QStringLiteral("clients ")))
            windows.clients = QJsonDocument::fromJson(line.mid(8).toUtf8()).array();
    windows.read = reports.size() == 1;
    return windows;
}

// The first window of `list` whose field `key` is `value`; empty when none.
QJsonObject Find(const QJsonArray& list, const QString& key, const QJsonValue& value) {
    for (const QJsonValue& entry : list)
        if (entry.toObject().value(key) == value) return entry.toObject();
    return {};
}

QJsonObject WithGeometry(const QJsonArray& list, const QRect& rect) {
    for (const QJsonValue& entry : list) {
        const QJsonObject window = entry.toObject();
        if (QRect(window.value(QStringLiteral("x")).toInt(),
                  window.value(QStringLiteral("y")).toInt(),
                  window.value(QStringLiteral("w")).toInt(),
                  window.value(QStringLiteral("h")).toInt()) == rect)
            return window;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KWin on Wayland

class TestStripOnKWinWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layerSurfaceAtItsPlaceAboveTheActiveWitness();
    void pressesOnTheStrip_data();
    void pressesOnTheStrip();
    void pressOnALetterDragsTheStrip();
    void cleanupTestCase() { kwin.Stop(); }

private:
    // The witness over the whole output, active, and the strip (600 x 150, at the bottom,
    // centred on the 800-unit screen of the offscreen platform) shown above it.
    void ShowOverWitness(WaylandWitness& witness, LyricsWindow& strip);
    // Where the strip's top-left corner is on the output.
    QPoint StripCorner(const LyricsWindow& strip) const;
    bool ShowsStripAt(const QImage& picture, QPoint corner, int& wrong) const {
        return ShowsOverWhite(kwin.OutputPicture(), picture, corner, wrong);
    }

    KWinWayland kwin;
};

void TestStripOnKWinWayland::initTestCase() {
    if (!KWinWayland::Available())
        QSKIP(
            "kwin_wayland, Xwayland, Xvfb or xdotool is not installed (scripts/bootstrap "
            "installs them)");
    const QString why = kwin.Start(kOutputWidth, kOutputHeight);
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    kwin.ExportToThisProcess();
}

QPoint TestStripOnKWinWayland::StripCorner(const LyricsWindow& strip) const {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QPoint(strip.GetLeft() - screen.left(),
                  kOutputHeight - (screen.bottom() - (strip.GetTop() + strip.GetHeight() - 1)) -
                      strip.GetHeight());
}

void TestStripOnKWinWayland::ShowOverWitness(WaylandWitness& witness, LyricsWindow& strip) {
    QVERIFY2(witness.Start(kwin.ClientEnvironment(), QSize(kOutputWidth, kOutputHeight)),
             qPrintable(witness.log + kwin.LogTail()));
    // KWin places a new window where it sees fit: over the whole output it is under every
    // point of the strip, and its units are the output's.
    const QStringList moved =
        kwin.Script(QStringLiteral("for (const w of workspace.clientList())\n"
                                   "  if (String(w.resourceClass) === 'lumora-witness') {\n"
                                   "    w.frameGeometry = {x: 0, y: 0, width: %1, height: %2};\n"
                                   "    workspace.activeClient = w;\n"
                                   "    report('moved');\n"
                                   "  }\n")
                        .arg(kOutputWidth)
                        .arg(kOutputHeight));
    QVERIFY2(moved == QStringList{QStringLiteral("moved")}, qPrintable(kwin.LogTail()));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QJsonObject shown = Find(ReadWindows(kwin).clients, QStringLiteral("cls"),
                                           QStringLiteral("lumora-witness"));
            return shown.value(QStringLiteral("w")).toInt() == kOutputWidth &&
                   shown.value(QStringLiteral("h")).toInt() == kOutputHeight &&
                   shown.value(QStringLiteral("x")).toInt() == 0 &&
                   shown.value(QStringLiteral("y")).toInt() == 0;
        }(),
        20000);
    // White everywhere once the witness has drawn itself at its new size.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage output = kwin.OutputPicture();
            return !output.isNull() && output.pixel(5, 5) == qRgb(255, 255, 255) &&
                   output.pixel(kOutputWidth - 5, kOutputHeight - 5) == qRgb(255, 255, 255);
        }(),
        20000);

    QVERIFY(strip.Create(600, 150));
    const StripProcedure* procedure = StripProcedure::Of(strip.GetHandle());
    QVERIFY2(procedure && procedure->LayerSurface(), "the strip did not take a layer surface");
    strip.SetFont("Tahoma", 90, true);
    strip.SetText(StringToText(QStringLiteral("国 Hi")));
    QVERIFY(procedure->LayerSurface()->Shown());
    QVERIFY(!strip.GetHandle()->isVisible());
    int wrong = 0;
    const QImage picture = Straight(strip.Picture());
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsStripAt(picture, StripCorner(strip), wrong),
                              qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)), 20000);
}

void TestStripOnKWinWayland::layerSurfaceAtItsPlaceAboveTheActiveWitness() {
    WaylandWitness witness;
    LyricsWindow strip;
    ShowOverWitness(witness, strip);
    if (QTest::currentTestFailed()) return;
    // At the bottom of the output (no panel: the usable area is the output), at its place.
    QCOMPARE(StripCorner(strip), QPoint(100, kOutputHeight - 150));

    // The witness is clicked (outside the strip) and stays the active window; the strip stays
    // shown above it, and KWin lists it nowhere as a window of a task bar.
    witness.Forget();
    kwin.Input({QStringLiteral("mousemove"), Number(1500), Number(300), QStringLiteral("click"),
                QStringLiteral("1")});
    QVERIFY2(witness.WaitFor("press 1500 300", 10000), witness.log.constData());
    const QImage picture = Straight(strip.Picture());
    const QRect onOutput(StripCorner(strip), QSize(600, 150));
    KWinWindows windows;
    QTRY_VERIFY_WITH_TIMEOUT((windows = ReadWindows(kwin)).read, 20000);
    const QJsonObject shown =
        Find(windows.clients, QStringLiteral("cls"), QStringLiteral("lumora-witness"));
    QVERIFY2(shown.value(QStringLiteral("active")).toBool(),
             QJsonDocument(windows.clients).toJson().constData());
    // KWin lists its layer surfaces among its windows: the strip's is kept out of task bars
    // and window switchers (skip taskbar), not hidden, not active, and above the witness.
    const QString listing = QString::fromUtf8(QJsonDocument(windows.clients).toJson());
    const QJsonObject layer = WithGeometry(windows.clients, onOutput);
    if (!layer.isEmpty()) {
        QVERIFY2(layer.value(QStringLiteral("skip")).toBool(), qPrintable(listing));
        QVERIFY2(!layer.value(QStringLiteral("hidden")).toBool(), qPrintable(listing));
        QVERIFY2(!layer.value(QStringLiteral("active")).toBool(), qPrintable(listing));
        QVERIFY2(layer.value(QStringLiteral("stack")).toInt() >
                     shown.value(QStringLiteral("stack")).toInt(),
                 qPrintable(listing));
    }
    for (const QJsonValue& entry : windows.clients)
        QVERIFY2(
            entry.toObject() == shown || entry.toObject().value(QStringLiteral("skip")).toBool(),
            qPrintable(listing));
    int wrong = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsStripAt(picture, StripCorner(strip), wrong),
                              qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)), 10000);
    // The strip took no keyboard focus from the witness.
    QVERIFY(Find(ReadWindows(kwin).clients, QStringLiteral("cls"), QStringLiteral("lumora-witness"))
                .value(QStringLiteral("active"))
                .toBool());
}

void TestStripOnKWinWayland::pressesOnTheStrip_data() {
    QTest::addColumn<int>("alpha");  // of the pixel pressed: 0 between the letters, 255 on them
    QTest::addColumn<bool>("reachesTheWitness");
    QTest::newRow("between the letters: the window below gets the press") << 0 << true;
    QTest::newRow("on a letter: the strip takes the press") << 255 << false;
}

void TestStripOnKWinWayland::pressesOnTheStrip() {
    QFETCH(int, alpha);
    QFETCH(bool, reachesTheWitness);
    WaylandWitness witness;
    LyricsWindow strip;
    ShowOverWitness(witness, strip);
    if (QTest::currentTestFailed()) return;
    const QImage picture = Straight(strip.Picture());
    const QPoint inside = PixelWithin(picture, alpha, alpha ? 2 : 4, InkBox(picture, 128));
    QVERIFY(inside.x() >= 0);
    const QPoint at = StripCorner(strip) + inside;
    const QPoint before(strip.GetLeft(), strip.GetTop());
    witness.Forget();
    kwin.Input({QStringLiteral("mousemove"), Number(at.x()), Number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
    const QByteArray press = QStringLiteral("press %1 %2").arg(at.x()).arg(at.y()).toLatin1();
    if (reachesTheWitness) {
        QVERIFY2(witness.WaitFor(press, 10000), witness.log.constData());
    } else {
        // A press elsewhere afterwards reaches the witness: the one on the letter was seen by
        // then if it ever was.
        kwin.Input({QStringLiteral("mousemove"), Number(1500), Number(300), QStringLiteral("click"),
                    QStringLiteral("1")});
        QTRY_VERIFY2_WITH_TIMEOUT(witness.Unread().contains("press 1500 300"),
                                  witness.log.constData(), 10000);
        QVERIFY2(witness.log.indexOf("press") == witness.log.indexOf("press 1500 300"),
                 witness.log.constData());
    }
    QCOMPARE(QPoint(strip.GetLeft(), strip.GetTop()), before);
}

void TestStripOnKWinWayland::pressOnALetterDragsTheStrip() {
    WaylandWitness witness;
    LyricsWindow strip;
    ShowOverWitness(witness, strip);
    if (QTest::currentTestFailed()) return;
    const QImage picture = Straight(strip.Picture());
    const QPoint letter = PixelWithin(picture, 255, 2, InkBox(picture, 128));
    QVERIFY(letter.x() >= 0);
    const QPoint before = StripCorner(strip);
    const QPoint beforeWindow(strip.GetLeft(), strip.GetTop());
    const QPoint grip = before + letter;
    const QPoint step = grip + QPoint(-40, -100);
    const QPoint to = grip + QPoint(-90, -300);
    witness.Forget();
    // In steps, with pauses, as a hand moves.
    kwin.Input({QStringLiteral("mousemove"), Number(grip.x()), Number(grip.y()),
                QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                QStringLiteral("0.3"), QStringLiteral("mousemove"), Number(step.x()),
                Number(step.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
                QStringLiteral("mousemove"), Number(to.x()), Number(to.y()),
                QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mouseup"),
                QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(QPoint(strip.GetLeft(), strip.GetTop()),
                              beforeWindow + QPoint(-90, -300), 10000);
    QCOMPARE(StripCorner(strip), before + QPoint(-90, -300));
    QVERIFY2(!witness.Unread().contains("press"), witness.log.constData());
    kwin.Input({QStringLiteral("mousemove"), Number(kOutputWidth - 5), Number(5)});
    int wrong = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsStripAt(picture, before + QPoint(-90, -300), wrong),
                              qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)), 10000);
}

// ---------------------------------------------------------------------------------------------
// KWin on X11

// Another program's window for the X11 session: this test's executable started again with
// `--other-window`, so that it is a client of its own to KWin (its own window group). A white
// window that KWin maximises and activates; it prints "window ID" once shown and "press X Y" (on
// the screen) for each press of a button.
class OtherWindow : public QWidget {
public:
    OtherWindow() {
        setPalette(QPalette(Qt::white));
        setAutoFillBackground(true);
        setWindowTitle(QStringLiteral("other program"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->globalPosition().toPoint();
        std::printf("press %d %d\n", at.x(), at.y());
        std::fflush(stdout);
    }
};

int RunOtherWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    OtherWindow window;
    window.showMaximized();
    if (!QTest::qWaitForWindowExposed(&window, 30000)) return 1;
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return application.exec();
}

// The other program, run by the test.
class OtherProgram : public ChildOutput {
public:
    bool Start(const QByteArray& display) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--other-window")});
        if (!process.waitForStarted(10000)) return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 40000 && process.state() == QProcess::Running) {
            log += process.readAllStandardOutput();
            const qsizetype at = log.indexOf("window ");
            const qsizetype end = log.indexOf('\n', at);
            if (at >= 0 && end > at) {
                id = log.mid(at + 7, end - at - 7).toULongLong();
                log.remove(0, end + 1);
                return true;
            }
            process.waitForReadyRead(100);
        }
        return false;
    }
    ~OtherProgram() {
        process.kill();
        process.waitForFinished(5000);
    }
    quint64 id = 0;
};

// The window that _NET_ACTIVE_WINDOW names.
quint64 ActiveWindow() {
    xcb_connection_t* connection = X11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto cookie =
        xcb_get_property(connection, 0, root, X11Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    quint64 active = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        active = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return active;
}

class TestStripOnKWinX11 : public QObject {
    Q_OBJECT
public:
    TestStripOnKWinX11(XvfbServer& server, bool running) : server(server), running(running) {}

private slots:
    void initTestCase();
    void shownAboveAnotherActiveProgram_data();
    void shownAboveAnotherActiveProgram();
    void pressesOnTheStrip_data();
    void pressesOnTheStrip();
    void cleanupTestCase() { kwin.Stop(); }

private:
    // A window of this program beside the strip, as the program's main window is: KWin counts
    // the strip (a transient of the program's window group) as one of its tool windows.
    void ShowProgramWindow(QWidget& window);
    // Makes `other`'s window the active one by a click on it away from the strip.
    void Activate(OtherProgram& other);
    // What the screen shows where the strip is, compared with its picture over white.
    bool ShowsStrip(const LyricsWindow& strip, int& wrong) const;

    XvfbServer& server;
    bool running;
    KWinX11 kwin;
};

void TestStripOnKWinX11::initTestCase() {
    if (!XvfbServer::Available()) QSKIP("Xvfb is not installed");
    QVERIFY2(running, "Xvfb did not start");
    if (!KWinX11::Available() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("kwin_x11 or xdotool is not installed (scripts/bootstrap installs them)");
    const QString why = kwin.Start(server);
    if (!why.isEmpty()) QSKIP(qPrintable(why));
}

void TestStripOnKWinX11::ShowProgramWindow(QWidget& window) {
    window.setWindowTitle(QStringLiteral("LumoraV1.0"));
    window.setGeometry(40, 60, 420, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
}

void TestStripOnKWinX11::Activate(OtherProgram& other) {
    server.Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), Number(900), Number(300),
                                           QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY2(other.WaitFor("press 900 300", 20000), other.log.constData());
    QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), other.id, 20000);
}

bool TestStripOnKWinX11::ShowsStrip(const LyricsWindow& strip, int& wrong) const {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_ARGB32);
    return ShowsOverWhite(screen, Straight(strip.Picture()),
                          QPoint(strip.GetLeft(), strip.GetTop()), wrong);
}

void TestStripOnKWinX11::shownAboveAnotherActiveProgram_data() {
    QTest::addColumn<int>("order");
    QTest::newRow("the other program activated after the strip was shown") << 0;
    QTest::newRow("the strip shown while the other program is active") << 1;
    QTest::newRow("the strip hidden and shown again while the other program is active") << 2;
}

void TestStripOnKWinX11::shownAboveAnotherActiveProgram() {
    QFETCH(int, order);
    QWidget programWindow;
    ShowProgramWindow(programWindow);
    LyricsWindow strip;
    OtherProgram other;
    const auto showStrip = [&] {
        QVERIFY(strip.Create(600, 150));
        strip.SetFont("Tahoma", 90, true);
        strip.SetText(StringToText(QStringLiteral("国 Hi")));
        QVERIFY(QTest::qWaitForWindowExposed(strip.GetHandle(), 20000));
    };
    if (order == 0) showStrip();
    QVERIFY2(other.Start(server.display()), other.log.constData());
    Activate(other);
    if (order > 0) showStrip();
    if (order == 2) {
        strip.Hide();
        QTRY_VERIFY_WITH_TIMEOUT(!Viewable(strip.GetHandle()), 20000);
        strip.Show();
    }
    if (QTest::currentTestFailed()) return;
    QWidget* window = strip.GetHandle();
    const quint64 id = window->winId();
    QTRY_VERIFY_WITH_TIMEOUT(Viewable(window), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), other.id, 20000);
    // KWin settles: it acts on a change of the active window at once, so after the other
    // window is active and a round of scripting, KWin has hidden the strip if it ever will.
    KWinWindows windows;
    QTRY_VERIFY_WITH_TIMEOUT((windows = ReadWindows(kwin)).read, 20000);
    QTRY_VERIFY_WITH_TIMEOUT((windows = ReadWindows(kwin)).read, 20000);
    const QString listing = QString::fromUtf8(QJsonDocument(windows.clients).toJson());
    const QJsonObject shown = Find(windows.clients, QStringLiteral("window"), double(id));
    QVERIFY2(!shown.isEmpty(), qPrintable(listing));
    QVERIFY2(!shown.value(QStringLiteral("hidden")).toBool(), qPrintable(listing));
    QVERIFY2(!shown.value(QStringLiteral("minimized")).toBool(), qPrintable(listing));
    QVERIFY2(shown.value(QStringLiteral("skip")).toBool(), qPrintable(listing));
    QVERIFY2(!shown.value(QStringLiteral("active")).toBool(), qPrintable(listing));
    // Above the other program's window.
    const QJsonObject below = Find(windows.clients, QStringLiteral("window"), double(other.id));
    QVERIFY2(!below.isEmpty() && below.value(QStringLiteral("stack")).toInt() <
                                     shown.value(QStringLiteral("stack")).toInt(),
             qPrintable(listing));
    QVERIFY(Viewable(window));
    const QString states =
        server.Run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), Number(int(id)), QStringLiteral("_NET_WM_STATE")});
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) &&
                 !states.contains(QStringLiteral("_NET_WM_STATE_HIDDEN")),
             qPrintable(states));
    int wrong = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsStrip(strip, wrong),
                              qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)), 20000);
}

void TestStripOnKWinX11::pressesOnTheStrip_data() {
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<bool>("reachesTheOtherProgram");
    QTest::newRow("between the letters: the window below gets the press") << 0 << QPoint() << true;
    QTest::newRow("on a letter: the strip takes the press") << 255 << QPoint() << false;
    QTest::newRow("on a letter, moved: the strip follows") << 255 << QPoint(-90, -200) << false;
}

void TestStripOnKWinX11::pressesOnTheStrip() {
    QFETCH(int, alpha);
    QFETCH(QPoint, drag);
    QFETCH(bool, reachesTheOtherProgram);
    QWidget programWindow;
    ShowProgramWindow(programWindow);
    LyricsWindow strip;
    OtherProgram other;
    QVERIFY2(other.Start(server.display()), other.log.constData());
    Activate(other);
    if (QTest::currentTestFailed()) return;
    QVERIFY(strip.Create(600, 150));
    strip.SetFont("Tahoma", 90, true);
    strip.SetText(StringToText(QStringLiteral("国 Hi")));
    QWidget* window = strip.GetHandle();
    QTRY_VERIFY_WITH_TIMEOUT(Viewable(window), 20000);
    int wrong = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsStrip(strip, wrong),
                              qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)), 20000);
    const QImage picture = Straight(strip.Picture());
    const QPoint inside = PixelWithin(picture, alpha, alpha ? 3 : 6, InkBox(picture, 128));
    QVERIFY(inside.x() >= 0);
    const QPoint before(strip.GetLeft(), strip.GetTop());
    const QPoint at = before + inside;
    other.Unread();
    other.log.clear();
    if (drag.isNull()) {
        server.Run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), Number(at.x()), Number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
    } else {
        const QPoint to = at + drag;
        server.Run(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), Number(at.x()), Number(at.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
             QStringLiteral("0.3"), QStringLiteral("mousemove"), Number(at.x() + drag.x() / 2),
             Number(at.y() + drag.y() / 2), QStringLiteral("sleep"), QStringLiteral("0.3"),
             QStringLiteral("mousemove"), Number(to.x()), Number(to.y()), QStringLiteral("sleep"),
             QStringLiteral("0.3"), QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    const QByteArray press = QStringLiteral("press %1 %2").arg(at.x()).arg(at.y()).toLatin1();
    if (reachesTheOtherProgram) {
        QVERIFY2(other.WaitFor(press, 10000), other.log.constData());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(QPoint(strip.GetLeft(), strip.GetTop()), before + drag, 10000);
        // A press away from the strip afterwards: the one on the strip was seen by then if ever.
        server.Run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), Number(900), Number(300), QStringLiteral("click"),
                    QStringLiteral("1")});
        QTRY_VERIFY2_WITH_TIMEOUT(other.Unread().contains("press 900 300"), other.log.constData(),
                                  10000);
        QVERIFY2(other.log.indexOf("press") == other.log.indexOf("press 900 300"),
                 other.log.constData());
    }
    // The other program keeps the focus; the strip stays where the drag left it.
    QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), other.id, 10000);
    QCOMPARE(QPoint(strip.GetLeft(), strip.GetTop()), before + drag);
    QTRY_COMPARE_WITH_TIMEOUT(window->geometry().topLeft(), before + drag, 10000);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--other-window") == 0) return RunOtherWindow(argc, argv);
    const bool wayland = argc > 1 && std::strcmp(argv[1], "wayland") == 0;
    const bool x11 = argc > 1 && std::strcmp(argv[1], "x11") == 0;
    if (!wayland && !x11) {
        std::fprintf(stderr, "usage: tst_lyricsstrip_kwin wayland|x11 [Qt Test options]\n");
        return 2;
    }
    // The session's name is ours, not Qt Test's.
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    if (wayland) {
        // Qt's own windows stay off screen; only the strip's layer surface reaches KWin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        TestStripOnKWinWayland test;
        return QTest::qExec(&test, argc, argv);
    }
    XvfbServer server;
    const bool running = server.StartForQt(1280, 1024, 110);
    QApplication application(argc, argv);
    TestStripOnKWinX11 test(server, running);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lyricsstrip_kwin.moc"
