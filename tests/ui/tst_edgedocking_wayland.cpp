// The program's main window on a Wayland desktop: sway (headless, started by the test) with
// XWayland, a native witness window filling the output beneath. The window floats at the place
// the program asks for, not where sway centres it; moved against the top, left or right edge it
// gets out of the way (a click where it was reaches the witness), comes back at its place and
// size when the pointer touches the strip left at the edge, and a click on a control then works
// and keeps it there. The pointer is the compositor's own (the witness's virtual pointer), the
// window's place is read from sway's own tree.
//
// The Qt application needs its X display when it is made, and sway is started by QProcess, which
// needs an application first: the test starts sway, then runs itself again on sway's XWayland.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>

#include "support/SwayHeadless.h"
#include "support/WaylandWitness.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"
#include "ui/SwayPlacement.h"

using namespace lumora;

namespace {

constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 800;
// Set in the second run: sway is up and the environment leads to it.
constexpr char kOnSway[] = "LUMORA_TEST_ON_SWAY";

QByteArray SwayMsg(const QStringList& arguments) {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"),
                  QStringList{QStringLiteral("-s"), qEnvironmentVariable("SWAYSOCK")} + arguments);
    if (!swaymsg.waitForFinished(10000)) {
        swaymsg.kill();
        swaymsg.waitForFinished();
        return {};
    }
    return swaymsg.readAllStandardOutput();
}

// The X window `window` as sway shows it: floating or not, and where its content is.
struct SwayView {
    bool found = false;
    bool floating = false;
    QRect content;
    QPoint inset;  // the content's corner from the container's, which sway's move places
};

SwayView ViewOf(WId window) {
    const QJsonObject node = SwayPlacement::NodeOfWindow(
        QJsonDocument::fromJson(SwayMsg({QStringLiteral("-t"), QStringLiteral("get_tree")}))
            .object(),
        qint64(window));
    SwayView view;
    if (node.isEmpty()) return view;
    const auto rect = [&node](const char* key) { return SwayPlacement::RectOf(node, key); };
    view.found = true;
    view.floating = node.value(QStringLiteral("type")).toString() == QStringLiteral("floating_con");
    const QRect outer = rect("rect");
    const QRect inner = rect("window_rect");
    view.content = QRect(outer.topLeft() + inner.topLeft(), inner.size());
    view.inset = inner.topLeft() + QPoint(0, rect("deco_rect").height());
    return view;
}

}  // namespace

class EdgeDockingOnSway : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowFloatsAtItsPlace();
    void dockedWindowGetsOutOfTheWayAndComesBack_data();
    void dockedWindowGetsOutOfTheWayAndComesBack();

private:
    QTemporaryDir data_;
    // A native window over the whole output, beneath the program's window.
    test::WaylandWitness witness_;
};

void EdgeDockingOnSway::initTestCase() {
    QVERIFY(OnXWayland());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    QVERIFY2(witness_.Start(environment, QSize(kOutputWidth, kOutputHeight), 15000),
             witness_.log.constData());
}

void EdgeDockingOnSway::windowFloatsAtItsPlace() {
    Program program(std::make_unique<ProgramState>(), "127.0.0.1:9", data_.path());
    program.Start();
    MainWindow& window = program.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect asked(QPoint(MainWindow::kDesignLeft, MainWindow::kDesignTop), window.size());
    QTRY_COMPARE_WITH_TIMEOUT(ViewOf(window.winId()).content, asked, 15000);
    QVERIFY(ViewOf(window.winId()).floating);
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), asked, 5000);
}

void EdgeDockingOnSway::dockedWindowGetsOutOfTheWayAndComesBack_data() {
    QTest::addColumn<QPoint>("movedTo");   // where sway puts the window's content
    QTest::addColumn<QPoint>("hiddenAt");  // where it slides; 426 x 208 unless said
    QTest::addColumn<QPoint>("touched");   // the pointer on the strip left in sight
    QTest::addColumn<QPoint>("shownAt");   // where it comes back
    const int w = MainWindow::kNarrowWidth - MainWindow::kFrameWidth;
    const int h = MainWindow::kHeight - MainWindow::kFrameHeight;
    QTest::newRow("moved above the top edge: hides upwards, comes back at the top")
        << QPoint(300, -40) << QPoint(300, 3 - h) << QPoint(400, 1) << QPoint(300, 0);
    QTest::newRow("moved past the left edge: hides to the left, comes back at the left")
        << QPoint(-40, 200) << QPoint(3 - w, 200) << QPoint(1, 300) << QPoint(0, 200);
    QTest::newRow("moved against the right edge: hides to the right, comes back at the edge")
        << QPoint(kOutputWidth - w + 30, 250) << QPoint(kOutputWidth - 3, 250)
        << QPoint(kOutputWidth - 1, 350) << QPoint(kOutputWidth - w, 250);
}

void EdgeDockingOnSway::dockedWindowGetsOutOfTheWayAndComesBack() {
    QFETCH(QPoint, movedTo);
    QFETCH(QPoint, hiddenAt);
    QFETCH(QPoint, touched);
    QFETCH(QPoint, shownAt);
    Program program(std::make_unique<ProgramState>(), "127.0.0.1:9", data_.path());
    program.Start();
    MainWindow& window = program.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize size = window.size();
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().topLeft(),
                              QPoint(MainWindow::kDesignLeft, MainWindow::kDesignTop), 15000);
    // The pointer away over the witness, then the window moved by sway as a user's move is.
    witness_.Move(QPoint(kOutputWidth / 2, kOutputHeight - 20));
    const QByteArray id = "[id=" + QByteArray::number(quint64(window.winId())) + "] ";
    const SwayView before = ViewOf(window.winId());
    QVERIFY(before.found);
    // sway's command places the container, whose title and border lie around the content.
    const QPoint corner = movedTo - before.inset;
    // One argument: swaymsg would read a negative number on its own as an option.
    const QByteArray reply =
        SwayMsg({QString::fromLatin1(id + "move absolute position ") + QString::number(corner.x()) +
                 QLatin1Char(' ') + QString::number(corner.y())});
    QVERIFY2(reply.contains("true"), reply.constData());

    // Out of sight but for the strip, as sway shows it too.
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), QRect(hiddenAt, size), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ViewOf(window.winId()).content, QRect(hiddenAt, size), 5000);
    // A click where the window was reaches the window beneath.
    witness_.Forget();
    const QPoint where = shownAt + QPoint(size.width() / 2, size.height() / 2);
    witness_.ClickAt(where);
    QVERIFY2(
        witness_.WaitFor(QStringLiteral("press %1 %2").arg(where.x()).arg(where.y()).toLatin1()),
        witness_.log.constData());

    // The pointer on the strip: back at the edge, at its size.
    witness_.Move(touched);
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), QRect(shownAt, size), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ViewOf(window.winId()).content, QRect(shownAt, size), 5000);

    // A control answers a click, and the wider window stays where it is.
    PictureButton* favourites = window.音乐播放外形框->收藏按钮;
    const QPoint button = shownAt + favourites->mapTo(&window, favourites->rect().center());
    witness_.Forget();
    witness_.ClickAt(button);
    QTRY_COMPARE_WITH_TIMEOUT(window.WindowWidth(), MainWindow::kWideWidth, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ViewOf(window.winId()).content.topLeft(), shownAt, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().topLeft(), shownAt, 5000);
    QVERIFY2(!witness_.log.contains("press"), witness_.log.constData());
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kOnSway)) {
        X11Arguments arguments(argc, argv);
        QApplication application(arguments.argc(), arguments.argv());
        std::setlocale(LC_NUMERIC, "C");
        EdgeDockingOnSway test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication application(argc, argv);
    if (!test::SwayHeadless::Available()) {
        std::printf("SKIP: sway is not installed (scripts/bootstrap installs it)\n");
        return 0;
    }
    test::SwayHeadless sway;
    const QString why = sway.Start(kOutputWidth, kOutputHeight, true);
    if (!why.isEmpty()) {
        std::printf("SKIP: %s\n", qPrintable(why));
        return 0;
    }
    QProcessEnvironment environment = sway.ClientEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(sway.XDisplay()));
    environment.insert(QStringLiteral("SWAYSOCK"), sway.IpcSocket());
    environment.insert(QString::fromLatin1(kOnSway), QStringLiteral("1"));
    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QCoreApplication::applicationFilePath(), application.arguments().mid(1));
    if (!again.waitForStarted(10000)) return 1;
    again.waitForFinished(-1);
    return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : 1;
}

#include "tst_edgedocking_wayland.moc"
