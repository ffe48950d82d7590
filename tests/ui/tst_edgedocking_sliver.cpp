// Edge docking where the window manager keeps windows on the screen, as KWin does with XWayland
// windows: on a private X server whose window manager (below, in this test) clamps every place a
// window asks for into the screen, the main window pushed against the top or left edge shrinks to
// a sliver of 3 pixels at that edge without its frame; a click where it was reaches the window
// beneath; the pointer touching the sliver brings it back at its place and size, where a click on
// a control works. Input is the X server's own (xdotool).
#include <poll.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/XvfbServer.h"
#include "ui/MainWindow.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/PlayerView.h"
#include "ui/Program.h"

using namespace lumora;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// A window manager that maps what asks to be mapped and answers every configure request with
// the place clamped into the screen (and a synthetic ConfigureNotify, as a window manager that
// does not move a window must send). On its own connection and thread.
class ClampingWindowManager {
public:
    ~ClampingWindowManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_) xcb_disconnect(connection_);
    }
    bool Start(const QByteArray& display) {
        connection_ = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(connection_)) return false;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
        if (error) {
            std::free(error);
            return false;
        }
        thread_ = std::thread([this] { Run(); });
        return true;
    }

private:
    void Run() {
        const int fd = xcb_get_file_descriptor(connection_);
        while (!stop_ && !xcb_connection_has_error(connection_)) {
            pollfd entry{fd, POLLIN, 0};
            poll(&entry, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                Handle(event);
                std::free(event);
            }
            xcb_flush(connection_);
        }
    }
    void Handle(xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                xcb_map_window(connection_,
                               reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_REQUEST:
                Configure(*reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            default:
                break;
        }
    }
    void Configure(const xcb_configure_request_event_t& request) {
        xcb_get_geometry_reply_t* now = xcb_get_geometry_reply(
            connection_, xcb_get_geometry(connection_, request.window), nullptr);
        if (now == nullptr) return;
        int x = request.value_mask & XCB_CONFIG_WINDOW_X ? request.x : now->x;
        int y = request.value_mask & XCB_CONFIG_WINDOW_Y ? request.y : now->y;
        const int width = request.value_mask & XCB_CONFIG_WINDOW_WIDTH ? request.width : now->width;
        const int height =
            request.value_mask & XCB_CONFIG_WINDOW_HEIGHT ? request.height : now->height;
        std::free(now);
        x = std::max(0, std::min(x, kScreenWidth - width));
        y = std::max(0, std::min(y, kScreenHeight - height));
        const uint32_t values[] = {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
        xcb_configure_window(connection_, request.window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_configure_notify_event_t notify{};
        notify.response_type = XCB_CONFIGURE_NOTIFY;
        notify.event = request.window;
        notify.window = request.window;
        notify.x = int16_t(x);
        notify.y = int16_t(y);
        notify.width = uint16_t(width);
        notify.height = uint16_t(height);
        xcb_send_event(connection_, 0, request.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notify));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
};

bool XDoTool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool PointerTo(QPoint at) {
    return XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y())});
}

bool ClickAt(QPoint at) {
    return PointerTo(at) && XDoTool({QStringLiteral("click"), QStringLiteral("1")});
}

// A window over the whole screen beneath the program's, that counts the presses it gets.
class Beneath : public QWidget {
public:
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        presses << event->globalPosition().toPoint();
    }
};

}  // namespace

class EdgeSliverTest : public QObject {
    Q_OBJECT
private slots:
    void dockedWindowShrinksToASliverAndGrowsBack_data();
    void dockedWindowShrinksToASliverAndGrowsBack();

private:
    QTemporaryDir data_;
};

void EdgeSliverTest::dockedWindowShrinksToASliverAndGrowsBack_data() {
    QTest::addColumn<QPoint>("pushedTo");  // asked by the test; the window manager clamps it
    QTest::addColumn<QRect>("sliver");     // the window, shrunk
    QTest::addColumn<QPoint>("touched");   // the pointer on the sliver
    QTest::addColumn<QPoint>("shownAt");   // where it comes back
    const int w = MainWindow::kNarrowWidth - MainWindow::kFrameWidth;
    const int h = MainWindow::kHeight - MainWindow::kFrameHeight;
    QTest::newRow("pushed above the top edge: a sliver 3 rows high along the top")
        << QPoint(300, -40) << QRect(300, 0, w, 3) << QPoint(400, 1) << QPoint(300, 0);
    QTest::newRow("pushed past the left edge: a sliver 3 columns wide along the left")
        << QPoint(-40, 200) << QRect(0, 200, 3, h) << QPoint(1, 300) << QPoint(0, 200);
}

void EdgeSliverTest::dockedWindowShrinksToASliverAndGrowsBack() {
    QFETCH(QPoint, pushedTo);
    QFETCH(QRect, sliver);
    QFETCH(QPoint, touched);
    QFETCH(QPoint, shownAt);
    Beneath beneath;
    beneath.setGeometry(0, 0, kScreenWidth, kScreenHeight);
    beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&beneath));
    Program program(std::make_unique<ProgramState>(), "127.0.0.1:9", data_.path());
    program.Start();
    MainWindow& window = program.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize size = window.size();
    const Qt::WindowFlags flags = window.windowHandle()->flags();
    QVERIFY(PointerTo(QPoint(700, 700)));

    window.move(pushedTo);  // clamped against the edge by the window manager
    QTRY_VERIFY2_WITH_TIMEOUT(window.ShrunkAtEdge(),
                              qPrintable(QStringLiteral("frame %1,%2")
                                             .arg(window.frameGeometry().x())
                                             .arg(window.frameGeometry().y())),
                              10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), sliver, 10000);
    QVERIFY(window.windowHandle()->flags() & Qt::FramelessWindowHint);
    // The size the handlers read is the one it grows back to.
    QCOMPARE(window.WindowWidth(), MainWindow::kNarrowWidth);
    // A click where it was reaches the window beneath.
    const QPoint where = shownAt + QPoint(size.width() / 2, size.height() / 2);
    QVERIFY(ClickAt(where));
    QTRY_VERIFY_WITH_TIMEOUT(beneath.presses.contains(where), 5000);

    // The pointer on the sliver: back at its place, size and frame.
    QVERIFY(PointerTo(touched));
    QTRY_VERIFY_WITH_TIMEOUT(!window.ShrunkAtEdge(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), QRect(shownAt, size), 10000);
    QCOMPARE(window.windowHandle()->flags(), flags);

    // A control answers a click there.
    PictureButton* favourites = window.音乐播放外形框->收藏按钮;
    const qsizetype pressesBefore = beneath.presses.size();
    QVERIFY(ClickAt(shownAt + favourites->mapTo(&window, favourites->rect().center())));
    QTRY_COMPARE_WITH_TIMEOUT(window.WindowWidth(), MainWindow::kWideWidth, 5000);
    QCOMPARE(beneath.presses.size(), pressesBefore);
}

int main(int argc, char** argv) {
    test::XvfbServer xvfb;
    ClampingWindowManager manager;
    if (!test::XvfbServer::Available()) {
        std::printf("SKIP: Xvfb is not installed\n");
        return 0;
    }
    // The window manager takes the screen before any window of the test's is there.
    if (!xvfb.StartForQt(kScreenWidth, kScreenHeight, 70) || !manager.Start(xvfb.display())) {
        std::fprintf(stderr, "Xvfb or the window manager did not start\n");
        return 1;
    }
    X11Arguments arguments(argc, argv);
    QApplication application(arguments.argc(), arguments.argv());
    std::setlocale(LC_NUMERIC, "C");
    EdgeSliverTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_edgedocking_sliver.moc"
