// The desktop lyrics strip on a wlroots Wayland compositor (sway, headless, started by the test):
// shown as a layer surface at its place on the overlay layer, at the output's scale, in no
// window list and without the keyboard focus; clicks between its letters reach a native window
// below (a witness client that reports its pointer events), presses on its letters do not and
// drag it. The pointer is the compositor's own (a virtual pointer), pictures are the output's
// (grim).
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "StripPixels.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/StripProcedure.h"
#include "lyrics/WaylandStrip.h"
#include "platform/CodePage.h"
#include "support/SwayHeadless.h"
#include "support/WaylandWitness.h"

using namespace lumora;
using namespace lumora::test;

namespace {

constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;

// The witness window: a native client under the strip, and the compositor's pointer.
using Witness = WaylandWitness;

// The output's picture as the compositor shows it (device pixels).
QImage OutputPicture(const SwayHeadless& sway) {
    QImage image;
    image.loadFromData(
        sway.Tool("grim", {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")}));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Whether the picture shows `strip` over white at `where` (device pixels): the strip's opaque
// pixels in their colour, its clear ones white. `wrong` counts the pixels that are not. A
// compositor that scales the strip's buffer by `factor` (output scale over buffer scale) blends
// neighbouring pixels: then only pixels amid opaque or amid clear ones are checked, a little
// more loosely.
bool ShowsOverWhite(const QImage& screen, const QImage& strip, QPoint where, int& wrong,
                    qreal factor = 1) {
    wrong = 0;
    if (screen.isNull()) {
        wrong = -1;
        return false;
    }
    const bool exact = factor == 1;
    const int margin = exact ? 0 : 2;
    const int tolerance = exact ? 8 : 24;
    const QSize shownSize = (QSizeF(strip.size()) * factor).toSize();
    for (int y = 0; y < shownSize.height(); ++y)
        for (int x = 0; x < shownSize.width(); ++x) {
            const QPoint at = where + QPoint(x, y);
            if (!screen.rect().contains(at)) {
                ++wrong;
                continue;
            }
            const QPoint source(int((x + 0.5) / factor), int((y + 0.5) / factor));
            const QRgb drawn =
                strip.pixel(source.x() < strip.width() ? source.x() : strip.width() - 1,
                            source.y() < strip.height() ? source.y() : strip.height() - 1);
            const int alpha = qAlpha(drawn);
            if (alpha != 0 && alpha != 255) continue;
            bool uniform = true;
            for (int dy = -margin; uniform && dy <= margin; ++dy)
                for (int dx = -margin; uniform && dx <= margin; ++dx) {
                    const QPoint near = source + QPoint(dx, dy);
                    uniform = !strip.rect().contains(near) || qAlpha(strip.pixel(near)) == alpha;
                }
            if (!uniform) continue;
            const QRgb shown = screen.pixel(at);
            wrong += ColourDistance(shown, alpha == 0 ? qRgb(255, 255, 255) : drawn) > tolerance;
        }
    return wrong == 0;
}

// The nodes of sway's window tree whose field `key` is `value`, and whether any is focused.
bool TreeHas(const QJsonValue& node, const QString& key, const QString& value, bool* focused) {
    const QJsonObject object = node.toObject();
    if (object.value(key).toString() == value) {
        if (focused) *focused = object.value(QStringLiteral("focused")).toBool();
        return true;
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : object.value(QLatin1String(children)).toArray())
            if (TreeHas(child, key, value, focused)) return true;
    return false;
}

}  // namespace

class TestStripOnWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void layerSurfaceAtItsPlaceAtTheOutputsScale_data();
    void layerSurfaceAtItsPlaceAtTheOutputsScale();
    void clicksBetweenTheLettersReachTheWindowBelow();
    void pressOnALetterDragsTheStrip();
    void hiddenStripLeavesTheOutput();
    void cleanupTestCase() { sway.Stop(); }

private:
    // The strip 600 x 150 at the bottom, centred on the 800-unit screen of the offscreen
    // platform: 100 units from the output's left edge, on its bottom edge.
    void ShowStrip(LyricsWindow& strip);
    // At output scale `outputScale`: the witness window over the output, the strip above it.
    void ShowOverWitness(Witness& witness, LyricsWindow& strip, qreal outputScale);
    // Where the strip's top-left corner is on the output, in its units.
    QPoint StripCorner(const LyricsWindow& strip) const;
    void SetScale(qreal scale);

    SwayHeadless sway;
    qreal scale = 1;
};

void TestStripOnWayland::initTestCase() {
    if (!SwayHeadless::Available()) QSKIP("sway is not installed (scripts/bootstrap installs it)");
    const QString why = sway.Start(kOutputWidth, kOutputHeight);
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    sway.ExportToThisProcess();
}

void TestStripOnWayland::SetScale(qreal newScale) {
    scale = newScale;
    sway.Msg({QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("scale"),
              QString::number(newScale)});
    QTRY_VERIFY(sway.Msg({QStringLiteral("-t"), QStringLiteral("get_outputs")})
                    .contains(QStringLiteral("\"scale\": %1").arg(newScale).toLatin1()));
}

void TestStripOnWayland::ShowStrip(LyricsWindow& strip) {
    QVERIFY(strip.Create(600, 150));
    const StripProcedure* procedure = StripProcedure::Of(strip.GetHandle());
    QVERIFY2(procedure && procedure->LayerSurface(), "the strip did not take a layer surface");
    strip.SetFont("Tahoma", 90, true);
    strip.SetText(StringToText(QStringLiteral("国 Hi")));
    QVERIFY(procedure->LayerSurface()->Shown());
    // The X11 (here offscreen) window stays unmapped.
    QVERIFY(!strip.GetHandle()->isVisible());
}

void TestStripOnWayland::ShowOverWitness(Witness& witness, LyricsWindow& strip, qreal outputScale) {
    SetScale(outputScale);
    QVERIFY2(
        witness.Start(sway.ClientEnvironment(), QSize(kOutputWidth, kOutputHeight) / outputScale),
        qPrintable(witness.log));
    ShowStrip(strip);
}

QPoint TestStripOnWayland::StripCorner(const LyricsWindow& strip) const {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int outputHeight = int(std::lround(kOutputHeight / scale));
    return QPoint(strip.GetLeft() - screen.left(),
                  outputHeight - (screen.bottom() - (strip.GetTop() + strip.GetHeight() - 1)) -
                      strip.GetHeight());
}

void TestStripOnWayland::layerSurfaceAtItsPlaceAtTheOutputsScale_data() {
    QTest::addColumn<qreal>("outputScale");
    QTest::addColumn<qreal>("bufferScale");
    QTest::newRow("output scale 1: drawn pixel for pixel") << 1.0 << 1.0;
    QTest::newRow("output scale 2: drawn at twice the pixels") << 2.0 << 2.0;
    QTest::newRow("output scale 1.5: drawn for 2, scaled down by the compositor") << 1.5 << 2.0;
}

void TestStripOnWayland::layerSurfaceAtItsPlaceAtTheOutputsScale() {
    QFETCH(qreal, outputScale);
    QFETCH(qreal, bufferScale);
    Witness witness;
    LyricsWindow strip;
    ShowOverWitness(witness, strip, outputScale);
    if (QTest::currentTestFailed()) return;
    const QImage picture = Straight(strip.Picture());
    QCOMPARE(strip.Picture().devicePixelRatio(), bufferScale);
    QCOMPARE(picture.size(), QSize(600, 150) * bufferScale);

    const QPoint corner = StripCorner(strip) * outputScale;
    QCOMPARE(StripCorner(strip), QPoint(100, int(std::lround(kOutputHeight / outputScale)) - 150));
    int wrong = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(
        ShowsOverWhite(OutputPicture(sway), picture, corner, wrong, outputScale / bufferScale),
        qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)), 5000);

    // The strip is no window: sway's tree has the witness, focused, and nothing of the strip.
    const QJsonValue tree =
        QJsonDocument::fromJson(sway.Msg({QStringLiteral("-t"), QStringLiteral("get_tree")}))
            .object();
    bool witnessFocused = false;
    QVERIFY(
        TreeHas(tree, QStringLiteral("app_id"), QStringLiteral("lumora-witness"), &witnessFocused));
    QVERIFY(witnessFocused);
    QVERIFY(!TreeHas(tree, QStringLiteral("name"), QStringLiteral("HalvikLyricsWindow"), nullptr));
    QVERIFY(!TreeHas(tree, QStringLiteral("app_id"), QStringLiteral("lumora"), nullptr));
}

void TestStripOnWayland::clicksBetweenTheLettersReachTheWindowBelow() {
    Witness witness;
    LyricsWindow strip;
    ShowOverWitness(witness, strip, 1);
    if (QTest::currentTestFailed()) return;
    const QImage picture = Straight(strip.Picture());
    const QRect ink = InkBox(picture, 128);
    const QPoint gap = PixelWithin(picture, 0, 4, ink);
    const QPoint letter = PixelWithin(picture, 255, 2, ink);
    QVERIFY(gap.x() >= 0 && letter.x() >= 0);
    const QPoint corner = StripCorner(strip);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            int wrong = 0;
            return ShowsOverWhite(OutputPicture(sway), picture, corner, wrong);
        }(),
        5000);
    witness.Forget();

    witness.ClickAt(corner + gap);
    const QPoint through = corner + gap;
    QVERIFY2(
        witness.WaitFor(QStringLiteral("press %1 %2").arg(through.x()).arg(through.y()).toLatin1()),
        witness.log.constData());
    witness.Forget();
    witness.ClickAt(corner + letter);
    QVERIFY2(!witness.Unread().contains("press"), witness.log.constData());
}

void TestStripOnWayland::pressOnALetterDragsTheStrip() {
    Witness witness;
    LyricsWindow strip;
    ShowOverWitness(witness, strip, 1);
    if (QTest::currentTestFailed()) return;
    const QImage picture = Straight(strip.Picture());
    const QPoint letter = PixelWithin(picture, 255, 2, InkBox(picture, 128));
    QVERIFY(letter.x() >= 0);
    const QPoint before = StripCorner(strip);
    const QPoint beforeWindow(strip.GetLeft(), strip.GetTop());
    QTest::qWait(300);  // the strip mapped and its input region in place

    witness.Move(before + letter);
    QTest::qWait(150);
    witness.Send("down");
    QTest::qWait(150);
    witness.Move(before + letter + QPoint(-60, -200));
    QTest::qWait(150);
    witness.Move(before + letter + QPoint(-90, -300));
    QTest::qWait(150);
    witness.Send("up");
    QTRY_COMPARE(QPoint(strip.GetLeft(), strip.GetTop()), beforeWindow + QPoint(-90, -300));
    QCOMPARE(StripCorner(strip), before + QPoint(-90, -300));
    witness.Move(QPoint(kOutputWidth - 5, 5));  // the pointer out of the picture
    int wrong = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(
        ShowsOverWhite(OutputPicture(sway), picture, before + QPoint(-90, -300), wrong),
        qPrintable(QStringLiteral("%1 pixels wrong").arg(wrong)), 5000);
}

void TestStripOnWayland::hiddenStripLeavesTheOutput() {
    Witness witness;
    LyricsWindow strip;
    ShowOverWitness(witness, strip, 1);
    if (QTest::currentTestFailed()) return;
    const QImage picture = Straight(strip.Picture());
    const QPoint corner = StripCorner(strip);
    int wrong = 0;
    QTRY_VERIFY_WITH_TIMEOUT(ShowsOverWhite(OutputPicture(sway), picture, corner, wrong), 5000);
    strip.Hide();
    // Only white where the strip was.
    QImage blank(picture.size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsOverWhite(OutputPicture(sway), blank, corner, wrong), 5000);
    // Shown again with the same picture, at the same place.
    strip.Show();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsOverWhite(OutputPicture(sway), picture, corner, wrong), 5000);
}

int main(int argc, char** argv) {
    // Qt's own windows stay off screen; only the strip's layer surface reaches the compositor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestStripOnWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lyricsstrip_wayland.moc"
