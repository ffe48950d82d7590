// The desktop lyrics strip on a scaled X11 screen (QT_SCALE_FACTOR, or Xft.dpi given to the X
// server's resources, as the test's environment says): its picture, its visible (bounding) shape
// and its input shape are in the screen's pixels, so the letters are drawn where the shape lets
// them show, without a compositing manager no black silhouettes appear, and with one the clicks
// between the letters reach the window below at the strip's full size.
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "StripPixels.h"
#include "StripX11.h"
#include "lyrics/DrawnRegion.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/X11StripHints.h"
#include "lyrics/X11StripShape.h"
#include "platform/CodePage.h"
#include "support/XvfbServer.h"

using namespace lumora;
using namespace lumora::test;

namespace {

xcb_window_t Id(const QWidget* window) {
    return static_cast<xcb_window_t>(window->winId());
}

// The window's rectangle on the root, in the X server's (device) pixels.
QRect DeviceGeometry(const QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, Id(window)), nullptr);
    if (!geometry) return {};
    const xcb_window_t root = geometry->root;
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, Id(window), root, 0, 0), nullptr);
    if (!origin) return {};
    const QRect rect(QPoint(origin->dst_x, origin->dst_y), size);
    std::free(origin);
    return rect;
}

// The window's shape of `kind` as the X server holds it, in the window's pixels.
std::vector<QRect> ShapeRectangles(const QWidget* window, xcb_shape_kind_t kind) {
    xcb_connection_t* connection = X11Connection();
    std::vector<QRect> rectangles;
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, Id(window), kind), nullptr);
    if (!reply) return rectangles;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        rectangles.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    std::free(reply);
    return rectangles;
}

QRect Extent(const std::vector<QRect>& rectangles) {
    QRect extent;
    for (const QRect& r : rectangles)
        extent |= r;
    return extent;
}

// What the root window shows at `where` (device pixels), as opaque ARGB32.
QImage RootPixels(const QRect& where) {
    xcb_connection_t* connection = X11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(where.x()),
                      int16_t(where.y()), uint16_t(where.width()), uint16_t(where.height()), ~0u),
        nullptr);
    if (!reply) return {};
    // Xvfb's 24-bit screen: 32 bits a pixel, blue first, rows without padding.
    const QImage image(xcb_get_image_data(reply), where.width(), where.height(), where.width() * 4,
                       QImage::Format_RGB32);
    const QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    std::free(reply);
    return copy;
}

// A white window over the screen, under the strip, that records where it was pressed.
class Desktop : public QWidget {
public:
    Desktop() : QWidget(nullptr, Qt::FramelessWindowHint) {
        setPalette(QPalette(Qt::white));
        setAutoFillBackground(true);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

}  // namespace

class TestStripScaled : public QObject {
    Q_OBJECT
public:
    TestStripScaled(XvfbServer& server, bool running) : server(server), running(running) {}

private slots:
    void initTestCase();
    void pictureHasTheScreensPixels();
    void shapesCoverTheDrawnPixels_data();
    void shapesCoverTheDrawnPixels();
    void screenShowsTheLettersNotSilhouettes();
    void clicksBetweenTheLettersReachTheWindowBelow();

private:
    void SetCompositing(bool on);
    // Shows the strip, 600 by 150 units, with large letters and room between them.
    void ShowStrip(LyricsWindow& strip);

    XvfbServer& server;
    bool running;
};

void TestStripScaled::initTestCase() {
    if (!XvfbServer::Available()) QSKIP("Xvfb is not installed");
    QVERIFY2(running, "Xvfb did not start on any display from :110");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The environment of the test asks for a scaled screen; without it nothing here is tested.
    QVERIFY2(QGuiApplication::primaryScreen()->devicePixelRatio() > 1.2,
             qPrintable(QStringLiteral("screen scale %1")
                            .arg(QGuiApplication::primaryScreen()->devicePixelRatio())));
}

void TestStripScaled::SetCompositing(bool on) {
    if (on) {
        if (!server.Compositing())
            QVERIFY2(server.StartCompositor(),
                     "xcompmgr is missing (scripts/bootstrap installs it)");
    } else {
        server.StopCompositor();
    }
    QTRY_COMPARE_WITH_TIMEOUT(SelectionOwned("_NET_WM_CM_S0"), on, 10000);
}

void TestStripScaled::ShowStrip(LyricsWindow& strip) {
    QVERIFY(strip.Create(600, 150));
    strip.SetFont("Tahoma", 90, true);
    strip.SetText(StringToText(QStringLiteral("国 Hi")));
    QVERIFY(QTest::qWaitForWindowExposed(strip.GetHandle(), 20000));
}

void TestStripScaled::pictureHasTheScreensPixels() {
    LyricsWindow strip;
    ShowStrip(strip);
    const qreal ratio = strip.GetHandle()->devicePixelRatioF();
    QCOMPARE(strip.Picture().devicePixelRatio(), ratio);
    QCOMPARE(strip.Picture().size(), QSize(600, 150) * ratio);
    QCOMPARE(DeviceGeometry(strip.GetHandle()).size(), strip.Picture().size());
    // The letters fill as much of the picture as they do of the strip: drawn at the screen's
    // resolution, not drawn small and stretched.
    const QRect ink = InkBox(Straight(strip.Picture()), 128);
    QVERIFY2(ink.height() > 80 * ratio, qPrintable(QString::number(ink.height())));
    QVERIFY(ink.center().x() > strip.Picture().width() * 0.4 &&
            ink.center().x() < strip.Picture().width() * 0.6);
}

void TestStripScaled::shapesCoverTheDrawnPixels_data() {
    QTest::addColumn<bool>("compositing");
    QTest::newRow("with a compositing manager: input cut, the whole window shown") << true;
    QTest::newRow("without a compositing manager: input and visible shape cut") << false;
}

void TestStripScaled::shapesCoverTheDrawnPixels() {
    QFETCH(bool, compositing);
    SetCompositing(compositing);
    LyricsWindow strip;
    ShowStrip(strip);
    QWidget* window = strip.GetHandle();
    const QImage picture = strip.Picture();
    const int minAlpha =
        compositing ? X11StripShape::kInputMinAlpha : X11StripShape::kShownMinAlpha;
    const std::vector<QRect> drawn = DrawnRectangles(picture, minAlpha);
    QVERIFY(!drawn.empty());
    QTRY_VERIFY_WITH_TIMEOUT(ShapeRectangles(window, XCB_SHAPE_SK_INPUT) == drawn, 5000);
    QCOMPARE(Extent(ShapeRectangles(window, XCB_SHAPE_SK_INPUT)),
             InkBox(Straight(picture), minAlpha));
    const std::vector<QRect> bounding = ShapeRectangles(window, XCB_SHAPE_SK_BOUNDING);
    if (compositing) {
        QCOMPARE(Extent(bounding), QRect(QPoint(0, 0), picture.size()));
    } else {
        QVERIFY(bounding == drawn);
    }
}

void TestStripScaled::screenShowsTheLettersNotSilhouettes() {
    SetCompositing(false);
    Desktop desktop;
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop, 20000));
    LyricsWindow strip;
    ShowStrip(strip);
    const QImage picture = Straight(strip.Picture());
    const QRect where = DeviceGeometry(strip.GetHandle());
    QCOMPARE(where.size(), picture.size());
    int clear = 0, ink = 0, wrong = 0;
    const auto compare = [&] {
        const QImage screen = RootPixels(where);
        if (screen.size() != picture.size()) return false;
        clear = ink = wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb drawn = picture.pixel(x, y);
                const QRgb shown = screen.pixel(x, y);
                if (qAlpha(drawn) == 0) {
                    ++clear;
                    wrong += ColourDistance(shown, qRgb(255, 255, 255)) > 8;
                } else if (qAlpha(drawn) == 255) {
                    ++ink;
                    wrong += ColourDistance(shown, drawn) > 8;
                }
            }
        return wrong == 0;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(compare(), qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)),
                              5000);
    QVERIFY(clear > picture.width() * picture.height() / 2);
    QVERIFY(ink > 4000);
}

void TestStripScaled::clicksBetweenTheLettersReachTheWindowBelow() {
    SetCompositing(true);
    Desktop desktop;
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop, 20000));
    LyricsWindow strip;
    ShowStrip(strip);
    QWidget* window = strip.GetHandle();
    const QImage picture = Straight(strip.Picture());
    const QRect where = DeviceGeometry(window);
    const QRect ink = InkBox(picture, 128);
    // A clear pixel among the letters falls through; a letter, which a shape left at the
    // unscaled size would miss, takes the click.
    const QPoint gap = PixelWithin(picture, 0, 4, ink);
    QVERIFY2(gap.x() >= 0, "no room between the letters");
    const QPoint letter = PixelWithin(picture, 255, 2, ink);
    QVERIFY(letter.x() >= 0);

    const auto click = [&](QPoint at) {
        const QPoint global = where.topLeft() + at;
        server.Run("xdotool", {"mousemove", QString::number(global.x()),
                               QString::number(global.y()), "click", "1"});
    };
    click(gap);
    QTRY_COMPARE_WITH_TIMEOUT(desktop.presses, 1, 5000);
    click(letter);
    QTest::qWait(300);
    QCOMPARE(desktop.presses, 1);
}

int main(int argc, char** argv) {
    XvfbServer server;
    const bool running = server.StartForQt(1600, 1000, 110);
    const QByteArray dpi = qgetenv("LUMORA_TEST_XFT_DPI");
    if (running && !dpi.isEmpty()) {
        // The X resource a desktop sets for a scaled screen, read by Qt as it connects.
        const QByteArray command =
            "echo 'Xft.dpi: " + dpi + "' | DISPLAY=" + server.display() + " xrdb -merge";
        if (std::system(command.constData()) != 0) std::fprintf(stderr, "xrdb failed\n");
    }
    QApplication application(argc, argv);
    TestStripScaled test(server, running);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lyricsstrip_hidpi.moc"
