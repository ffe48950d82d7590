// The desktop lyrics strip as an XWayland window on Wayland compositors without a layer shell:
// mutter (GNOME's) and weston, each nested in an Xvfb of its own, started by the test. The strip
// runs in a process of its own on the compositor's XWayland server (xwayland_strip_host), over a
// native Wayland witness window (wayland_witness, maximized, white) that reports the presses it
// gets. Input is the compositor's own: xdotool on the outer Xvfb. Pictures are the outer root
// window's pixels, which are the compositor's output.
#include <QApplication>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "StripPixels.h"
#include "support/NestedCompositor.h"

using namespace lumora::test;
using Kind = NestedCompositor::Kind;

Q_DECLARE_METATYPE(NestedCompositor::Kind)

namespace {

constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;
// Where LyricsWindow::Create puts a 600 x 150 strip on a 1920 x 1080 screen without panels:
// centred, on the bottom edge.
const QPoint kStripPlace(660, 930);

// A child process that speaks in lines: commands on its input, reports on its output.
class LineProcess {
public:
    ~LineProcess() {
        if (process.state() == QProcess::NotRunning) return;
        process.write("quit\n");
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(2000);
    }
    // The first line from now on (or not yet taken) that starts with `prefix`, without it.
    std::optional<QByteArray> WaitFor(const QByteArray& prefix, int ms = 20000) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            log += process.readAllStandardOutput();
            for (qsizetype start = 0; start < log.size();) {
                const qsizetype end = log.indexOf('\n', start);
                if (end < 0) break;
                const QByteArray line = log.mid(start, end - start);
                if (line.startsWith(prefix)) {
                    log.remove(0, end + 1);
                    return line.mid(prefix.size());
                }
                start = end + 1;
            }
            if (process.state() == QProcess::NotRunning) break;
            process.waitForReadyRead(50);
        }
        return std::nullopt;
    }
    // Everything reported so far, kept for WaitFor.
    QByteArray Reported() {
        log += process.readAllStandardOutput();
        return log;
    }
    void Forget() { log = Reported(), log.clear(); }
    void Send(const QByteArray& line) {
        process.write(line + '\n');
        process.waitForBytesWritten(2000);
    }

    QProcess process;
    QByteArray log;
};

// The strip in its own process on the compositor's XWayland server.
class StripHost : public LineProcess {
public:
    QString Start(const NestedCompositor& compositor) {
        if (!dir.isValid()) return QStringLiteral("no temporary directory");
        process.setProcessEnvironment(compositor.XClientEnvironment());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(LUMORA_STRIP_HOST),
                      {dir.filePath(QStringLiteral("strip.png"))});
        const std::optional<QByteArray> id = WaitFor("ready ", 60000);
        if (!id)
            return QStringLiteral("the strip did not start: ") +
                   QString::fromLocal8Bit(process.readAllStandardError().right(400));
        window = id->trimmed().toULongLong();
        picture = Straight(QImage(dir.filePath(QStringLiteral("strip.png"))));
        if (picture.isNull()) return QStringLiteral("no picture of the strip");
        return {};
    }
    // The strip's place as the program knows it.
    QPoint Where() {
        Send("where");
        const std::optional<QByteArray> at = WaitFor("at ");
        if (!at) return QPoint(-100000, -100000);
        const QList<QByteArray> numbers = at->trimmed().split(' ');
        return numbers.size() == 2 ? QPoint(numbers[0].toInt(), numbers[1].toInt())
                                   : QPoint(-100000, -100000);
    }

    QTemporaryDir dir;
    quint64 window = 0;
    QImage picture;  // straight ARGB, as the strip shows it
};

// The native witness window, maximized under everything the test shows.
class WitnessWindow : public LineProcess {
public:
    bool Start(const NestedCompositor& compositor) {
        process.setProcessEnvironment(compositor.WaylandClientEnvironment());
        process.start(QStringLiteral(LUMORA_WAYLAND_WITNESS),
                      {QStringLiteral("lumora-witness"),
                       QStringLiteral("%1x%2").arg(kOutputWidth).arg(kOutputHeight),
                       QStringLiteral("maximized")});
        return process.waitForStarted(5000) && WaitFor("ready");
    }
};

}  // namespace

class TestStripOnXWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shownAtOnceAtItsPlaceAboveAFocusedNativeWindow_data();
    void shownAtOnceAtItsPlaceAboveAFocusedNativeWindow();
    void dragOfALetterMovesTheStrip_data();
    void dragOfALetterMovesTheStrip();
    void outOfTaskLists_data() { Compositors(); }
    void outOfTaskLists();
    void cleanupTestCase() { compositors.clear(); }

private:
    void Compositors();
    // The compositor of the current row, started; null (and the row skipped) when it cannot be.
    NestedCompositor* Compositor();
    // The output's picture. weston's x11 back end draws into its window on the outer server only
    // when something happens on its output, so the pointer is moved first, out of the way.
    QImage Picture(NestedCompositor& compositor);
    // Waits (generously) until the output shows the strip's picture over white at `where`.
    bool WaitShown(NestedCompositor& compositor, const QImage& strip, QPoint where, int& wrong);
    // The strip made on the compositor, then the native window, which comes later and takes
    // the focus as a new window does (white, it tells the strip's pixels from the desktop's);
    // waits until the strip shows its picture at its place above it, shown by its making alone
    // (no hide and show again).
    // With `witnessFirst`, the native window is there before the strip is made.
    void ShowOverWitness(NestedCompositor& compositor, StripHost& strip, WitnessWindow& witness,
                         bool witnessFirst = false);

    std::map<Kind, std::unique_ptr<NestedCompositor>> compositors;
    QMap<Kind, QString> failures;
};

void TestStripOnXWayland::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed (scripts/bootstrap installs it)");
    if (!XvfbServer::Available()) QSKIP("Xvfb is not installed (scripts/bootstrap installs it)");
}

void TestStripOnXWayland::Compositors() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("mutter") << Kind::Mutter;
    QTest::newRow("weston") << Kind::Weston;
}

NestedCompositor* TestStripOnXWayland::Compositor() {
    QFETCH(Kind, kind);
    auto found = compositors.find(kind);
    if (found == compositors.end()) {
        auto compositor = std::make_unique<NestedCompositor>();
        const QString why = compositor->Start(kind, kOutputWidth, kOutputHeight);
        if (!why.isEmpty()) {
            failures.insert(kind, why);
            compositor.reset();
        }
        found = compositors.emplace(kind, std::move(compositor)).first;
    }
    return found->second.get();
}

QImage TestStripOnXWayland::Picture(NestedCompositor& compositor) {
    static int nudge = 0;
    nudge = 1 - nudge;
    compositor.Input({QStringLiteral("mousemove"), QString::number(kOutputWidth - 20 - nudge),
                      QStringLiteral("300")});
    QTest::qWait(200);
    return compositor.Picture();
}

bool TestStripOnXWayland::WaitShown(NestedCompositor& compositor, const QImage& strip, QPoint where,
                                    int& wrong) {
    QElapsedTimer waited;
    waited.start();
    QImage shown;
    while (waited.elapsed() < 20000) {
        shown = Picture(compositor);
        if (ShowsOverWhite(shown, strip, where, wrong)) return true;
        QTest::qWait(200);
    }
    // What the output showed instead, beside the test's other output.
    shown.save(
        QStringLiteral("%1-%2.png")
            .arg(QString::fromLatin1(QTest::currentTestFunction()),
                 QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(':'), 0, 0)));
    return false;
}

void TestStripOnXWayland::ShowOverWitness(NestedCompositor& compositor, StripHost& strip,
                                          WitnessWindow& witness, bool witnessFirst) {
    if (witnessFirst) QVERIFY2(witness.Start(compositor), witness.Reported().constData());
    const QString why = strip.Start(compositor);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    if (!witnessFirst) QVERIFY2(witness.Start(compositor), witness.Reported().constData());
    int wrong = 0;
    QVERIFY2(WaitShown(compositor, strip.picture, kStripPlace, wrong),
             qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)));
}

#define START_COMPOSITOR(name)                   \
    NestedCompositor* name = Compositor();       \
    if (!name) {                                 \
        QFETCH(Kind, kind);                      \
        QSKIP(qPrintable(failures.value(kind))); \
    }

void TestStripOnXWayland::shownAtOnceAtItsPlaceAboveAFocusedNativeWindow_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("witnessFirst");
    QTest::addColumn<QString>("open");
    QTest::newRow("mutter: the native window mapped after the strip")
        << Kind::Mutter << false << QString();
    QTest::newRow("mutter: the strip made over a native window")
        << Kind::Mutter << true << QString();
    QTest::newRow("weston: the native window mapped after the strip")
        << Kind::Weston << false << QString();
    // What the README says under "Wayland desktops".
    QTest::newRow("weston: the strip made over a native window, known not to show at times")
        << Kind::Weston << true
        << QStringLiteral(
               "under weston a strip made while another window is shown was in some "
               "runs not drawn at all until shown again; not yet understood");
}

void TestStripOnXWayland::shownAtOnceAtItsPlaceAboveAFocusedNativeWindow() {
    QFETCH(bool, witnessFirst);
    QFETCH(QString, open);
    if (!open.isEmpty()) QSKIP(qPrintable(open));
    START_COMPOSITOR(compositor);
    StripHost strip;
    WitnessWindow witness;
    ShowOverWitness(*compositor, strip, witness, witnessFirst);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(strip.Where(), kStripPlace);
}

void TestStripOnXWayland::dragOfALetterMovesTheStrip_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("open");
    QTest::newRow("mutter") << Kind::Mutter << QString();
    // The strip follows the pointer there in most runs, and that is not enough for a test.
    QTest::newRow("weston: known to run away at times")
        << Kind::Weston
        << QStringLiteral(
               "under weston the strip at times runs away from the pointer during a drag: "
               "Xwayland counts pointer positions from the window's X position, which the "
               "program's own move changes before weston moves the window on the output");
}

void TestStripOnXWayland::dragOfALetterMovesTheStrip() {
    QFETCH(QString, open);
    if (!open.isEmpty()) QSKIP(qPrintable(open));
    START_COMPOSITOR(compositor);
    StripHost strip;
    WitnessWindow witness;
    ShowOverWitness(*compositor, strip, witness);
    if (QTest::currentTestFailed()) return;
    const QPoint letter = PixelWithin(strip.picture, 255, 2, InkBox(strip.picture, 128));
    QVERIFY(letter.x() >= 0);
    int wrong = 0;

    const QPoint from = kStripPlace + letter;
    const QPoint by(-90, -300);
    const auto move = [&](QPoint to) {
        QVERIFY(compositor->Input(
            {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())}));
        QTest::qWait(250);
    };
    move(from);
    QVERIFY(compositor->Input({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTest::qWait(250);
    move(from + QPoint(-30, -100));
    move(from + by);
    QVERIFY(compositor->Input({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(strip.Where(), kStripPlace + by, 20000);
    QVERIFY2(WaitShown(*compositor, strip.picture, kStripPlace + by, wrong),
             qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)));
    // The press did not reach the window below.
    QVERIFY2(!witness.Reported().contains("press"), witness.Reported().constData());
}

void TestStripOnXWayland::outOfTaskLists() {
    QFETCH(Kind, kind);
    START_COMPOSITOR(compositor);
    StripHost strip;
    const QString why = strip.Start(*compositor);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString id = QString::number(strip.window);
    if (kind == Kind::Mutter) {
        // mutter manages the strip (it is in the client list) and keeps its states: task lists
        // (GNOME Shell's dash, overview and window switcher) leave out windows that skip the
        // task bar.
        QTRY_VERIFY_WITH_TIMEOUT(
            compositor
                ->XTool(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                .contains(QStringLiteral("0x%1").arg(strip.window, 0, 16)),
            20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QString state =
                    compositor->XTool(QStringLiteral("xprop"),
                                      {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
                return state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) &&
                       state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")) &&
                       state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
            }(),
            20000);
    } else {
        // weston's desktop has no task list; its window manager does not see the strip at all.
        const QString info =
            compositor->XTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        QVERIFY2(info.contains(QStringLiteral("Override Redirect State: yes")), qPrintable(info));
        // Not taken into a frame either: the root window is its parent.
        const QString tree = compositor->XTool(
            QStringLiteral("xwininfo"), {QStringLiteral("-id"), id, QStringLiteral("-children")});
        const QRegularExpression parent(
            QStringLiteral("Parent window id: \\S+ \\(the root window\\)"));
        QVERIFY2(parent.match(tree).hasMatch(), qPrintable(tree));
    }
}

int main(int argc, char** argv) {
    // Private display numbers and sockets for the compositors' X servers (when root).
    EnterPrivateNamespaces();
    QApplication application(argc, argv);
    TestStripOnXWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lyricsstrip_xwayland.moc"
