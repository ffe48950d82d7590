// The desktop lyrics strip on the offscreen platform: its picture, placement, font search,
// window rules (close protection, dragging, ownership) and the toggle button.
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <cstdlib>

#include "StripPixels.h"
#include "lyrics/LyricsToggle.h"
#include "lyrics/LyricsWindow.h"
#include "lyrics/LyricsWindowStyle.h"
#include "lyrics/StripGeometry.h"
#include "lyrics/StripProcedure.h"
#include "platform/CodePage.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// Colour references keep red in the low byte and blue in the third byte: ArgbFromReference turns
// 0x0000FF into opaque red 0xFFFF0000, as the argbFromReference rows show. Yellow is red plus
// green.
constexpr int kRed = 0x0000FF;  // colour references
constexpr int kGreen = 0x00FF00;
constexpr int kBlue = 0xFF0000;
constexpr int kYellow = 0x00FFFF;

// U+2588 FULL BLOCK: one glyph that fills its whole text box, so every row of the box is ink.
const Text kBlock = StringToText(QString(QChar(0x2588)));

// A shown strip of 600 x 150 with a 100 px DejaVu Sans font, solid red text, no outline, no
// shadow: each test adds the one feature it looks at.
// Counts the paint events of the object it filters.
class PaintCounter : public QObject {
public:
    // Counts the paint events since the filter was installed. Returning false lets each paint go
    // on, so counting changes nothing on screen.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// Returns null when Create fails, so each caller checks the result before use. Shadow alpha 0
// draws no shadow, outline -1 draws no outline, and kind 0 fills with colour1 alone. Blue
// highlight against red text lets pixel colours tell highlighted from plain.
std::unique_ptr<LyricsWindow> PlainStrip() {
    auto strip = std::make_unique<LyricsWindow>();
    if (!strip->Create(600, 150)) return nullptr;
    strip->SetFont("Tahoma", 100);
    strip->SetShadow(0, 0, 0);
    strip->SetTextColors(kRed, kRed, -1, 0);
    strip->SetHighlightColors(kBlue, kBlue, -1, 0);
    return strip;
}

// Gives the box the text is expected in, from the picture's size and the strip's current font. It
// needs a drawn picture: until the first Redraw the picture is null and its size empty.
QRectF TextBoxOf(const LyricsWindow& strip, const Text& text) {
    return CentredTextBox(strip.Picture().size(), *strip.Font(), TextToString(text));
}

// True when a pixel within `reach` of (x, y) is fully transparent.
bool NearTransparent(const QImage& image, int x, int y, int reach) {
    // Scans the (2 * reach + 1)-wide square around the point, clipped to the image; reach 2 looks
    // at 25 pixels. Outline pixels pass because they border transparency, while fill deep inside a
    // glyph does not.
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p) && qAlpha(image.pixel(p)) == 0) return true;
        }
    return false;
}

}  // namespace

// Runs on the offscreen platform. Each slot makes and destroys its own strip, so no state carries
// from one slot to the next.
class TestLyricsWindow : public QObject {
    Q_OBJECT
private slots:
    void argbFromReference_data();
    void argbFromReference();
    void stripRect_data();
    void stripRect();
    void createPlacesAndStylesTheWindow_data();
    void createPlacesAndStylesTheWindow();
    void createTwiceKeepsTheFirstWindow();
    void emptyTextIsFullyTransparent_data();
    void emptyTextIsFullyTransparent();
    void transparentWhereThereIsNoText();
    void textIsCentredBothWays_data();
    void textIsCentredBothWays();
    void outlineLiesAtTheGlyphEdges_data();
    void outlineLiesAtTheGlyphEdges();
    void gradientKinds_data();
    void gradientKinds();
    void shadowIsTheTextMovedByItsOffset_data();
    void shadowIsTheTextMovedByItsOffset();
    void highlightCoversTheProgressShare_data();
    void highlightCoversTheProgressShare();
    void visibleRun_data();
    void visibleRun();
    void longLineFillsTheStrip();
    void defaultStyle();
    void fontSearch_data();
    void fontSearch();
    void sameTextKeepsThePictureNewTextRendersAgain();
    void paintCopiesThePictureRenderedWhileHidden();
    void drawOnlyWhenShownWaitsForShow_data();
    void drawOnlyWhenShownWaitsForShow();
    void unchangedPictureIsNotSentAgain_data();
    void unchangedPictureIsNotSentAgain();
    void closeIgnoredUntilTheSessionEnds_data();
    void closeIgnoredUntilTheSessionEnds();
    void leftButtonDragsWhenHitMoveIsSet_data();
    void leftButtonDragsWhenHitMoveIsSet();
    void moveKeepsThePictureSize();
    void topmostBandOnAndOff();
    void attachAndDestroy();
    void copySharesTheWindowNotTheStyle();
    void toggleShowsThenHides();
    void settingsStyleReachesTheStrip_data();
    void settingsStyleReachesTheStrip();
    void releasedAfterTheApplicationEndsCleanly();
};

// Red moves from the reference's low byte to bits 16 to 23, and blue from bits 16 to 23 to the low
// byte. The top byte of the reference is dropped, and alpha is clamped to 0 to 255: 300 gives 0xFF
// and -4 gives 0x00.
void TestLyricsWindow::argbFromReference_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<uint>("argb");
    QTest::newRow("red in the low byte") << 0x0000FF << 255 << 0xFFFF0000u;
    QTest::newRow("default text colour 1") << 0xFEE3 << 255 << 0xFFE3FE00u;
    QTest::newRow("default highlight colour 1") << 0x1483FE << 255 << 0xFFFE8314u;
    QTest::newRow("top byte ignored") << 0x7F00FF00 << 255 << 0xFF00FF00u;
    QTest::newRow("alpha kept") << 0 << 150 << 0x96000000u;
    QTest::newRow("alpha above 255 clamped") << 0xFFFFFF << 300 << 0xFFFFFFFFu;
    QTest::newRow("negative alpha clamped") << 0xFFFFFF << -4 << 0x00FFFFFFu;
}

void TestLyricsWindow::argbFromReference() {
    QFETCH(int, colour);
    QFETCH(int, alpha);
    QFETCH(uint, argb);
    QCOMPARE(ArgbFromReference(colour, alpha), argb);
}

// The 150-high strip ends at the work area's bottom: 1040 - 150 = 890. With a width, it is centred
// on the screen, not the work area: (1920 - 800) / 2 = 560, and 801 gives 1119 / 2 = 559. A top
// bar puts the bottom at 40 + 1040 = 1080, so y is 930. The second screen gives 1920 + (1280 -
// 640) / 2 = 2240 and 1000 - 150 = 850.
void TestLyricsWindow::stripRect_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<std::optional<int>>("width");
    QTest::addColumn<QRect>("strip");
    const QRect screen(0, 0, 1920, 1080);
    QTest::newRow("task bar at the bottom: full width at 0, 890")
        << screen << QRect(0, 0, 1920, 1040) << std::optional<int>() << QRect(0, 890, 1920, 150);
    QTest::newRow("task bar on the left: 1820 wide, still at the screen's edge")
        << screen << QRect(100, 0, 1820, 1040) << std::optional<int>() << QRect(0, 890, 1820, 150);
    QTest::newRow("width 800 on 1920: x 560")
        << screen << QRect(0, 0, 1920, 1040) << std::optional<int>(800)
        << QRect(560, 890, 800, 150);
    QTest::newRow("odd remainder truncated")
        << screen << QRect(0, 0, 1920, 1040) << std::optional<int>(801)
        << QRect(559, 890, 801, 150);
    QTest::newRow("task bar at the top: bottom of the work area")
        << screen << QRect(0, 40, 1920, 1040) << std::optional<int>() << QRect(0, 930, 1920, 150);
    QTest::newRow("second screen: from that screen's left edge")
        << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1000) << std::optional<int>(640)
        << QRect(2240, 850, 640, 150);
}

void TestLyricsWindow::stripRect() {
    QFETCH(QRect, screen);
    QFETCH(QRect, workArea);
    QFETCH(std::optional<int>, width);
    QFETCH(QRect, strip);
    QCOMPARE(StripRect(screen, workArea, width), strip);
}

void TestLyricsWindow::createPlacesAndStylesTheWindow_data() {
    QTest::addColumn<std::optional<int>>("width");
    QTest::addColumn<std::optional<int>>("height");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QRect>("geometry");
    // The offscreen screen is 800 x 800 with no task bar.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's bottom() is inclusive, so bottom() + 1 - 150 puts the strip's last row on the work
    // area's last row.
    QTest::newRow("defaults: work-area width, 150 high, at the bottom")
        << std::optional<int>() << std::optional<int>() << true
        << QRect(0, work.bottom() + 1 - 150, work.width(), 150);
    QTest::newRow("400 x 100 centred")
        << std::optional<int>(400) << std::optional<int>(100) << true
        << QRect((work.width() - 400) / 2, work.bottom() + 1 - 100, 400, 100);
    QTest::newRow("width 0 makes no window")
        << std::optional<int>(0) << std::optional<int>() << false << QRect();
    QTest::newRow("negative height makes no window")
        << std::optional<int>() << std::optional<int>(-150) << false << QRect();
    QTest::newRow("a height beyond any screen makes no window")
        << std::optional<int>() << std::optional<int>(LyricsWindow::kMaxSide + 1) << false
        << QRect();
}

// On a failed Create, the handle is null and the width 0. On success, the window is shown at once
// as a frameless, stay-on-top tool window that does not take activation, with dragging on
// (hit-move property 1) and the strip's procedure attached.
void TestLyricsWindow::createPlacesAndStylesTheWindow() {
    QFETCH(std::optional<int>, width);
    QFETCH(std::optional<int>, height);
    QFETCH(bool, created);
    QFETCH(QRect, geometry);
    LyricsWindow strip;
    QCOMPARE(strip.Create(width, height), created);
    QCOMPARE(strip.IsCreated(), created);
    if (!created) {
        QCOMPARE(strip.GetHandle(), nullptr);
        QCOMPARE(strip.GetWidth(), 0);
        return;
    }
    QWidget* window = strip.GetHandle();
    QCOMPARE(QRect(strip.GetLeft(), strip.GetTop(), strip.GetWidth(), strip.GetHeight()), geometry);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("HalvikLyricsWindow"));
    const Qt::WindowFlags flags = window->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(window->property(kHitMoveProperty).toInt(), 1);
    QVERIFY(StripProcedure::Of(window) != nullptr);
    // No content until the first Redraw.
    QVERIFY(strip.Picture().isNull());
}

// A second Create fails and leaves the first window and its 300 px width as they were.
void TestLyricsWindow::createTwiceKeepsTheFirstWindow() {
    LyricsWindow strip;
    QVERIFY(strip.Create(300, 80));
    QWidget* first = strip.GetHandle();
    QVERIFY(!strip.Create());
    QCOMPARE(strip.GetHandle(), first);
    QCOMPARE(strip.GetWidth(), 300);
}

void TestLyricsWindow::emptyTextIsFullyTransparent_data() {
    QTest::addColumn<int>("backgroundAlpha");
    QTest::addColumn<uint>("pixel");
    // 0x800000FF is straight alpha 128 with kBlue's colour. The background alone fills the
    // picture, with no shadow or outline of the old text left behind.
    QTest::newRow("no background: every pixel transparent") << 0 << 0u;
    QTest::newRow("a background remains alone") << 128 << 0x800000FFu;
}

void TestLyricsWindow::emptyTextIsFullyTransparent() {
    QFETCH(int, backgroundAlpha);
    QFETCH(uint, pixel);
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetShadow(0, 255, 4);
    strip->SetTextColors(kRed, kGreen, kBlue, 1);
    strip->SetBackground(kBlue, backgroundAlpha);
    strip->SetText("abc");
    // Text is drawn first and then emptied at progress 50, so the check covers the change from ink
    // to nothing with highlight asked for.
    strip->SetText("", 50);
    const QImage picture = Straight(strip->Picture());
    QCOMPARE(picture.size(), QSize(600, 150));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != pixel)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(picture.pixel(x, y), 8, 16)));
}

void TestLyricsWindow::transparentWhereThereIsNoText() {
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetShadow(0, 200, 3);
    strip->SetTextColors(kRed, kYellow, kBlue, 1);
    const Text line = StringToText(QStringLiteral("欢迎 Lumora"));
    strip->SetText(line);
    const QImage picture = Straight(strip->Picture());
    const QRect ink = InkBox(picture);
    // Ink only within the text box widened by outline, anti-aliasing and the shadow.
    const QRect allowed = TextBoxOf(*strip, line).toAlignedRect().adjusted(-3, -3, 3 + 3, 3 + 3);
    QVERIFY2(!ink.isEmpty(), "nothing was drawn");
    QVERIFY2(allowed.contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                                   .arg(ink.x())
                                                   .arg(ink.y())
                                                   .arg(ink.width())
                                                   .arg(ink.height())));
    // Between and inside the letters lies transparency too: far fewer opaque than clear pixels.
    int clear = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            clear += qAlpha(picture.pixel(x, y)) == 0;
    // More than a quarter of the ink box must be fully clear.
    QVERIFY(clear > ink.width() * ink.height() / 4);
}

void TestLyricsWindow::textIsCentredBothWays_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("600 x 150") << 600 << 150;
    QTest::newRow("333 x 201") << 333 << 201;
}

void TestLyricsWindow::textIsCentredBothWays() {
    QFETCH(int, width);
    QFETCH(int, height);
    LyricsWindow strip;
    // The block glyph fills its box, so the ink box is the text box. left + right + 1 is twice the
    // centre: ink from 100 to 232 gives 333, centred in a 333-wide strip within the 3 px allowed.
    QVERIFY(strip.Create(width, height));
    strip.SetFont("Tahoma", 100);
    strip.SetShadow(0, 0, 0);
    strip.SetTextColors(kRed, kRed, -1, 0);
    strip.SetText(kBlock);
    const QRect ink = InkBox(Straight(strip.Picture()), 128);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(std::abs((ink.left() + ink.right() + 1) - width) <= 3, "not centred across");
    QVERIFY2(std::abs((ink.top() + ink.bottom() + 1) - height) <= 3, "not centred down");
}

void TestLyricsWindow::outlineLiesAtTheGlyphEdges_data() {
    QTest::addColumn<int>("outline");
    QTest::addColumn<bool>("outlined");
    QTest::newRow("blue outline drawn at the edges") << kBlue << true;
    QTest::newRow("outline -1 draws none") << -1 << false;
}

void TestLyricsWindow::outlineLiesAtTheGlyphEdges() {
    QFETCH(int, outline);
    QFETCH(bool, outlined);
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetTextColors(kRed, kRed, outline, 0);
    strip->SetText(StringToText(QStringLiteral("国 H")));
    const QImage picture = Straight(strip->Picture());
    int atEdges = 0;
    int inside = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // A pixel counts as outline blue when alpha is at least 96 and blue exceeds red by 64
            // or more. Each such pixel must lie within 2 px of full transparency. With outline -1,
            // no more than 100 may appear.
            if (qAlpha(p) < 96 || qBlue(p) < qRed(p) + 64) continue;  // not outline-blue
            (NearTransparent(picture, x, y, 2) ? atEdges : inside) += 1;
        }
    QCOMPARE(inside, 0);
    QCOMPARE(atEdges > 100, outlined);
    // The pixel just outside the left edge of the H's stem is outline, the stem itself fill.
    if (!outlined) return;
    const QRectF box = TextBoxOf(*strip, StringToText(QStringLiteral("国 H")));
    const int row = int(box.center().y() + 10);
    // From the box centre the scan walks right through the clear space to the first ink: the H's
    // stem must start bluish, and 3 px further in it must be pure opaque red fill.
    int x = int(box.center().x());
    while (x < picture.width() && qAlpha(picture.pixel(x, row)) == 0)
        ++x;  // the first ink right of the space: the H's left stem
    QVERIFY(x < picture.width());
    QVERIFY(qBlue(picture.pixel(x, row)) > qRed(picture.pixel(x, row)));
    QCOMPARE(picture.pixel(x + 3, row), 0xFFFF0000u);
}

void TestLyricsWindow::gradientKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("colour1");
    QTest::addColumn<int>("colour2");
    // 255 and 65535 are the references for red and yellow. Kinds outside 1 and 2, such as 0, 7 and
    // -1, give solid colour1.
    QTest::newRow("kind 1: colour1 at the top to colour2 at the bottom") << 1 << kRed << kBlue;
    QTest::newRow("kind 1: panel's red to yellow") << 1 << 255 << 65535;
    QTest::newRow("kind 2: mirrored at half height") << 2 << kRed << kBlue;
    QTest::newRow("kind 0: solid colour1") << 0 << kGreen << kBlue;
    QTest::newRow("kind 7: solid colour1") << 7 << kYellow << kBlue;
    QTest::newRow("kind -1: solid colour1") << -1 << kBlue << kRed;
}

void TestLyricsWindow::gradientKinds() {
    QFETCH(int, kind);
    QFETCH(int, colour1);
    QFETCH(int, colour2);
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetTextColors(colour1, colour2, -1, kind);
    strip->SetText(kBlock);
    const QImage picture = Straight(strip->Picture());
    const QRectF box = TextBoxOf(*strip, kBlock);
    const QRgb first = ArgbFromReference(colour1);
    const QRgb second = ArgbFromReference(colour2);
    const int x = int(box.center().x());
    // Every row of the box, the block's ink, against the colour the kind puts there.
    for (int y = int(box.top()) + 2; y < int(box.bottom()) - 2; ++y) {
        // t is the row centre's share of the box height. Kind 1 mixes straight from colour1 to
        // colour2. Kind 2 mixes by 2t up to the middle and by 2 - 2t after it, so t = 0.25 and t =
        // 0.75 both give 0.5, and t = 0.5 gives pure colour2. Rows 2 px in from each edge are
        // skipped for anti-aliasing.
        const double t = (y + 0.5 - box.top()) / box.height();
        QRgb expected = first;
        if (kind == 1) expected = Mix(first, second, t);
        if (kind == 2) expected = Mix(first, second, t < 0.5 ? 2 * t : 2 - 2 * t);
        const QRgb got = picture.pixel(x, y);
        QCOMPARE(qAlpha(got), 255);
        if (ColourDistance(got, expected) > 6)
            QFAIL(qPrintable(QStringLiteral("row %1: %2, expected %3")
                                 .arg(y)
                                 .arg(got, 8, 16)
                                 .arg(expected, 8, 16)));
    }
    if (kind == 2) {
        // colour1 again at the bottom: the top row's colour mirrored about the middle.
        const int top = int(box.top()) + 2;
        // top + bottom - top mirrors the top row about the box's middle: a box from 20 to 120
        // makes row 22 mirror to 118.
        const int bottom = int(box.top() + box.bottom()) - top;
        QVERIFY(ColourDistance(picture.pixel(x, top), picture.pixel(x, bottom)) <= 6);
        QVERIFY(ColourDistance(picture.pixel(x, int(box.center().y())), second) <= 6);
    }
}

void TestLyricsWindow::shadowIsTheTextMovedByItsOffset_data() {
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("drawnOffset");
    QTest::newRow("offset 1") << 255 << 1 << 1;
    QTest::newRow("offset 4") << 255 << 4 << 4;
    QTest::newRow("offset 9") << 255 << 9 << 9;
    // ShadowOffset clamps a negative offset to 0. Both this case and alpha 0 must leave the
    // picture identical to the one without a shadow.
    QTest::newRow("negative offset: none") << 255 << -5 << 0;
    QTest::newRow("alpha 0: none") << 0 << 4 << 0;
}

void TestLyricsWindow::shadowIsTheTextMovedByItsOffset() {
    QFETCH(int, alpha);
    QFETCH(int, offset);
    QFETCH(int, drawnOffset);
    auto strip = PlainStrip();
    QVERIFY(strip);
    const Text line = StringToText(QStringLiteral("影 L"));
    strip->SetText(line);
    const QImage bare = Straight(strip->Picture());
    strip->SetShadow(kGreen, alpha, offset);
    QCOMPARE(strip->ShadowOffset(), std::max(offset, 0));
    // The bare picture is taken first. Redraw then renders the same text with the new shadow, so
    // the two pictures differ only by the shadow.
    strip->Redraw();
    const QImage shadowed = Straight(strip->Picture());
    if (drawnOffset == 0) {
        QVERIFY(!strip->HasShadow());
        QCOMPARE(shadowed, bare);
        return;
    }
    // Where the text is not and the text moved by the offset is, the shadow shows alone.
    int shadowPixels = 0;
    // Starting at drawnOffset keeps x - drawnOffset and y - drawnOffset inside the image. A pixel
    // that is clear in the bare picture but covered by the text moved down-right must be exactly
    // opaque green.
    for (int y = drawnOffset; y < bare.height(); ++y)
        for (int x = drawnOffset; x < bare.width(); ++x) {
            if (qAlpha(bare.pixel(x, y)) != 0) continue;
            if (qAlpha(bare.pixel(x - drawnOffset, y - drawnOffset)) != 255) continue;
            QCOMPARE(shadowed.pixel(x, y), 0xFF00FF00u);
            ++shadowPixels;
        }
    // The count guards against a shadow that is barely there: offset 4 needs more than 80 such
    // pixels.
    QVERIFY(shadowPixels > 20 * drawnOffset);
    // And the text itself lies on top, unchanged where it is opaque.
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x)
            if (qAlpha(bare.pixel(x, y)) == 255) QCOMPARE(shadowed.pixel(x, y), bare.pixel(x, y));
}

void TestLyricsWindow::highlightCoversTheProgressShare_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<double>("share");
    // Progress is clamped to 0 to 100, and the share is progress / 100. Progress 150 highlights
    // the whole block, like 100.
    QTest::newRow("progress 0: no highlight") << 0 << 0.0;
    QTest::newRow("progress -1 counts as 0") << -1 << 0.0;
    QTest::newRow("progress 30: left 30 %") << 30 << 0.3;
    QTest::newRow("progress 100: all of it") << 100 << 1.0;
    QTest::newRow("progress 150 counts as 100, unclipped") << 150 << 1.0;
}

void TestLyricsWindow::highlightCoversTheProgressShare() {
    QFETCH(int, progress);
    QFETCH(double, share);
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetFont("Tahoma", 140);  // one wide block: neighbouring glyphs would leave seams
    const Text blocks = kBlock;
    strip->SetText(blocks, progress);
    QCOMPARE(strip->Progress(), std::clamp(progress, 0, 100));
    const QImage picture = Straight(strip->Picture());
    const QRectF box = TextBoxOf(*strip, blocks);
    const int row = int(box.center().y());
    // With box left 200, width 140 and progress 30, the split falls at 242. Columns up to 239 must
    // be blue and 244 on must be red; 240 to 243 lie within 2 px of the split and are skipped for
    // anti-aliasing.
    const double split = box.left() + box.width() * share;
    for (int x = int(box.left()) + 2; x < int(box.right()) - 2; ++x) {
        if (std::abs(x + 0.5 - split) < 2) continue;
        const QRgb expected = x + 0.5 < split ? 0xFF0000FFu : 0xFFFF0000u;
        if (picture.pixel(x, row) != expected)
            QFAIL(qPrintable(
                QStringLiteral("column %1: %2").arg(x).arg(picture.pixel(x, row), 8, 16)));
    }
}

void TestLyricsWindow::visibleRun_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("a line that fits is laid out whole") << QStringLiteral("歌词 Lyrics") << true;
    // 120 characters at 50 px are far wider than 600 px, so only a run across the strip is laid
    // out. The last row repeats characters outside the basic plane, which take surrogate pairs.
    QTest::newRow("a long line: the run across the strip")
        << QStringLiteral("一二三四五六七八九十").repeated(12) << false;
    QTest::newRow("characters outside the basic plane kept whole")
        << QString::fromUcs4(U"𠀀𠀁𠀂歌").repeated(40) << false;
}

void TestLyricsWindow::visibleRun() {
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(50);
    const QSize strip(600, 150);
    const QRectF box = CentredTextBox(strip, font, text);
    const qreal margin = 60;
    // VisibleRun returns a piece of the line and the x to draw it at. For a cut line that x lies
    // at or left of the strip's edge and never left of the whole line's start, with a 60 px margin
    // given.
    const TextRun run = VisibleRun(text, font, box.left(), strip.width(), margin);
    QCOMPARE(run.text == text, whole);
    QVERIFY(run.left >= box.left());
    QVERIFY(run.left <= 0 || whole);
    QVERIFY(text.contains(run.text));
    // No surrogate pair cut in two.
    QVERIFY(!run.text.front().isLowSurrogate() && !run.text.back().isHighSurrogate());
    // The run draws what the whole line draws inside the strip.
    const auto draw = [&](const QString& piece, qreal left) {
        QImage image(strip, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addText(left, box.top() + QFontMetricsF(font).ascent(), font, piece);
        painter.fillPath(path, Qt::black);
        return image;
    };
    // Both drawings use the same font, baseline and strip-sized image, so equal images mean the
    // run loses no pixel that the whole line shows inside the strip.
    QCOMPARE(draw(run.text, run.left), draw(text, box.left()));
}

void TestLyricsWindow::longLineFillsTheStrip() {
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetFont(StringToText(QStringLiteral("黑体")), 50);
    // Two hundred thousand characters: as much work and memory as a strip's width of them.
    strip->SetText(StringToText(QString(200000, QChar(0x6B4C))));
    const QRect ink = InkBox(Straight(strip->Picture()));
    // A centred line far wider than the strip runs off both sides, so ink must come within 30 px
    // of both edges.
    QVERIFY(ink.left() < 30);
    QVERIFY(ink.right() > strip->Picture().width() - 30);
}

void TestLyricsWindow::defaultStyle() {
    LyricsWindow strip;
    QVERIFY(strip.Create(600, 150));
    // These are the style values Create gives when no style call follows. In FontStyle, bit 1 is
    // bold, 2 italic and 4 underline.
    QCOMPARE(strip.FontFamily(), QStringLiteral("WenQuanYi Micro Hei"));
    QCOMPARE(strip.FontSize(), 50.0f);
    QCOMPARE(strip.FontStyle(), 1);
    QVERIFY(strip.HasShadow());
    QCOMPARE(strip.ShadowOffset(), 2);
    strip.SetText(StringToText(QStringLiteral("欢迎进入简易小电台")));
    const QImage picture = Straight(strip.Picture());
    // The shadow is black at alpha 150 where it lies alone: under-right of the glyphs.
    bool shadowSeen = false;
    for (int y = 2; y < picture.height() && !shadowSeen; ++y)
        for (int x = 2; x < picture.width() && !shadowSeen; ++x)
            shadowSeen = picture.pixel(x, y) == 0x96000000u;
    QVERIFY(shadowSeen);
    // Fill runs from red 227 green 254 blue 0 at the top to red 51 green 177 blue 0 at the
    // bottom: green and red fall going down, blue stays 0.
    const QRect ink = InkBox(picture, 254);
    QVERIFY(!ink.isEmpty());
    QRgb top = 0, bottom = 0;
    for (int x = ink.left(); x <= ink.right(); ++x) {
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) == 255 && qGreen(p) > 150 && (!top || y < ink.top() + 12)) top = p;
        }
    }
    for (int y = ink.bottom(); y >= ink.top() && !bottom; --y)
        for (int x = ink.left(); x <= ink.right() && !bottom; ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) == 255 && qGreen(p) > 150) bottom = p;
        }
    QVERIFY(top && bottom);
    // Red falls by more than 60 from top to bottom, as a fill from 227 to 51 does.
    QVERIFY(qRed(top) > qRed(bottom) + 60);
    QCOMPARE(qBlue(top), 0);
    QCOMPARE(qBlue(bottom), 0);
}

void TestLyricsWindow::fontSearch_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("style");
    // Every row starts from 楷体 at 45 px, bold.
    QTest::newRow("微软雅黑 is WenQuanYi Micro Hei")
        << "微软雅黑" << 60 << true << false << true << "WenQuanYi Micro Hei" << 60 << 5;
    QTest::newRow("黑体 is WenQuanYi Zen Hei")
        << "黑体" << 30 << false << false << false << "WenQuanYi Zen Hei" << 30 << 0;
    QTest::newRow("楷体 is AR PL UKai")
        << "楷体" << 40 << true << false << false << "AR PL UKai CN" << 40 << 1;
    QTest::newRow("宋体 is AR PL UMing")
        << "宋体" << 50 << false << true << false << "AR PL UMing CN" << 50 << 2;
    QTest::newRow("an installed family is itself")
        << "DejaVu Serif" << 33 << false << false << false << "DejaVu Serif" << 33 << 0;
    QTest::newRow("a face not installed: italic 40 px of 微软雅黑's stand-in")
        << "无此字体" << 40 << false << true << false << "WenQuanYi Micro Hei" << 40 << 2;
    QTest::newRow("empty face: the first of the list")
        << "" << 20 << false << false << false << "WenQuanYi Micro Hei" << 20 << 0;
    QTest::newRow("size 0 keeps the font there was")
        << "黑体" << 0 << false << true << false << "AR PL UKai CN" << 45 << 1;
    QTest::newRow("negative size keeps the font there was")
        << "宋体" << -30 << false << false << false << "AR PL UKai CN" << 45 << 1;
}

void TestLyricsWindow::fontSearch() {
    QFETCH(QString, face);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(int, style);
    auto strip = PlainStrip();
    QVERIFY(strip);
    // A known 45 px bold font comes first, so the rows that keep the previous font have something
    // definite to compare against.
    strip->SetFont(StringToText(QStringLiteral("楷体")), 45, true);
    strip->SetFont(StringToText(face), size, bold, italic, underline);
    QVERIFY(strip->Font());
    QCOMPARE(strip->FontFamily(), family);
    QCOMPARE(strip->FontSize(), float(pixels));
    QCOMPARE(strip->FontStyle(), style);
    // The strip's Chinese lines have glyphs in it and draw.
    QVERIFY(QFontMetricsF(*strip->Font()).inFontUcs4(U'欢') || family == "DejaVu Serif");
    strip->SetText(StringToText(QStringLiteral("欢迎")));
    QVERIFY(!InkBox(Straight(strip->Picture())).isEmpty());
}

void TestLyricsWindow::sameTextKeepsThePictureNewTextRendersAgain() {
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetText(kBlock);
    // cacheKey changes with each new image, so an equal key means the same text and progress did
    // not render again. A new progress renders anew.
    const qint64 first = strip->Picture().cacheKey();
    strip->SetText(kBlock);
    QCOMPARE(strip->Picture().cacheKey(), first);
    strip->SetText(kBlock, 40);
    const qint64 highlighted = strip->Picture().cacheKey();
    QVERIFY(highlighted != first);
    // A style change followed by Redraw renders anew.
    strip->SetTextColors(kGreen, kGreen, -1, 0);
    strip->Redraw();
    QVERIFY(strip->Picture().cacheKey() != highlighted);
    const QImage green = Straight(strip->Picture());
    const QRect ink = InkBox(green, 254);
    // At progress 40 the block's left part is blue highlight and its right part the new green. Two
    // blocks then make ink over 1.5 times as wide.
    QCOMPARE(green.pixel(ink.right() - 3, ink.center().y()), 0xFF00FF00u);
    QCOMPARE(green.pixel(ink.left() + 3, ink.center().y()), 0xFF0000FFu);  // highlight
    strip->SetText(kBlock + kBlock, 40);
    QVERIFY(InkBox(Straight(strip->Picture()), 254).width() > ink.width() * 3 / 2);
}

void TestLyricsWindow::paintCopiesThePictureRenderedWhileHidden() {
    auto strip = PlainStrip();
    QVERIFY(strip);
    strip->SetTextColors(kRed, kBlue, kGreen, 2);
    strip->SetShadow(0, 120, 3);
    // The text is set while hidden, so rendering happens before any paint. The procedure already
    // holds that same image, and Show must paint it without rendering again.
    strip->Hide();
    strip->SetText(StringToText(QStringLiteral("隐藏时 drawn")));
    const qint64 rendered = strip->Picture().cacheKey();
    QWidget* window = strip->GetHandle();
    QVERIFY(!window->isVisible());
    QCOMPARE(StripProcedure::Of(window)->Presented().cacheKey(), rendered);
    strip->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(strip->Picture().cacheKey(), rendered);  // shown without drawing again
    // grab renders the widget, so the comparison checks the pixels a paint produces against the
    // picture.
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, Straight(strip->Picture()));
}

void TestLyricsWindow::drawOnlyWhenShownWaitsForShow_data() {
    QTest::addColumn<bool>("onlyWhenShown");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("drawnWhileHidden");
    QTest::newRow("only when shown: a new line waits for Show") << true << "text" << false;
    QTest::newRow("only when shown: a new colour and a redraw wait for Show")
        << true << "style" << false;
    QTest::newRow("only when shown: a new face waits for Show") << true << "font" << false;
    QTest::newRow("at once (the default): a hidden strip draws the new line")
        << false << "text" << true;
}

// The picture a strip shows after hidden changes is the one a strip drawing at once has.
void TestLyricsWindow::drawOnlyWhenShownWaitsForShow() {
    QFETCH(bool, onlyWhenShown);
    QFETCH(QString, change);
    QFETCH(bool, drawnWhileHidden);
    // Style and font changes are followed by Redraw because, as elsewhere in these tests, a style
    // change renders only through Redraw.
    const auto apply = [&change](LyricsWindow& strip) {
        if (change == "text") strip.SetText(kBlock + StringToText(QStringLiteral("隐藏")), 30);
        if (change == "style") {
            strip.SetTextColors(kGreen, kYellow, kBlue, 1);
            strip.Redraw();
        }
        if (change == "font") {
            strip.SetFont(StringToText(QStringLiteral("楷体")), 60, true);
            strip.Redraw();
        }
    };
    auto strip = PlainStrip();
    // The reference strip stays shown and draws at once. After Show, the deferred strip must match
    // it pixel for pixel and have the same font family, so no change made while hidden is lost.
    auto reference = PlainStrip();
    QVERIFY(strip && reference);
    for (LyricsWindow* each : {strip.get(), reference.get()})
        each->SetText(StringToText(QStringLiteral("欢迎")));
    const qint64 before = strip->Picture().cacheKey();
    QWidget* window = strip->GetHandle();
    strip->SetDrawOnlyWhenShown(onlyWhenShown);
    strip->Hide();
    apply(*strip);
    apply(*reference);
    // With drawing deferred, the picture key stays the same while hidden. Either way, the
    // procedure holds the strip's current picture.
    QCOMPARE(strip->Picture().cacheKey() != before, drawnWhileHidden);
    QCOMPARE(StripProcedure::Of(window)->Presented().cacheKey(), strip->Picture().cacheKey());

    strip->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(strip->Picture().cacheKey() != before);
    QCOMPARE(StripProcedure::Of(window)->Presented().cacheKey(), strip->Picture().cacheKey());
    QCOMPARE(Straight(strip->Picture()), Straight(reference->Picture()));
    QCOMPARE(strip->FontFamily(), reference->FontFamily());
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, Straight(strip->Picture()));

    // Shown, it draws each change at once again.
    strip->SetText(kBlock);
    reference->SetText(kBlock);
    QCOMPARE(Straight(strip->Picture()), Straight(reference->Picture()));
}

void TestLyricsWindow::unchangedPictureIsNotSentAgain_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("painted");
    QTest::newRow("the same line at the next tick: nothing sent") << "same text" << false;
    QTest::newRow("a redraw with nothing changed: nothing sent") << "redraw" << false;
    QTest::newRow("the next line: sent") << "new text" << true;
    QTest::newRow("more of the line highlighted: sent") << "progress" << true;
    QTest::newRow("a new colour and a redraw: sent") << "style" << true;
}

// Each picture sent to the window is painted (and uploaded to the display server) once: a tick
// that leaves the strip as it is paints nothing.
void TestLyricsWindow::unchangedPictureIsNotSentAgain() {
    QFETCH(QString, step);
    QFETCH(bool, painted);
    auto strip = PlainStrip();
    QVERIFY(strip);
    QWidget* window = strip->GetHandle();
    strip->SetText(kBlock, 20);
    strip->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);
    PaintCounter paints;
    // The filter is installed after exposure and a short wait, so paints from the first showing
    // are not counted.
    window->installEventFilter(&paints);
    for (int tick = 0; tick < 4; ++tick) {
        if (step == "same text") strip->SetText(kBlock, 20);
        if (step == "redraw") strip->Redraw();
        // Appending the tick number makes each tick's line differ. The style step alternates
        // colour1 for the same reason.
        if (step == "new text") strip->SetText(kBlock + kBlock + Text::number(tick), 20);
        if (step == "progress") strip->SetText(kBlock, 30 + tick * 10);
        if (step == "style") {
            strip->SetTextColors(tick % 2 ? kGreen : kBlue, kGreen, -1, 0);
            strip->Redraw();
        }
        QTest::qWait(30);
    }
    if (painted) {
        // A changed picture must reach the window as at least one paint. An unchanged one must
        // cause none, even after a further 100 ms, and the picture on show stays the current one.
        QTRY_VERIFY(paints.count >= 1);
    } else {
        QTest::qWait(100);
        QCOMPARE(paints.count, 0);
        // The picture on show is still the one first sent.
        QCOMPARE(StripProcedure::Of(window)->Presented().cacheKey(), strip->Picture().cacheKey());
    }
}

void TestLyricsWindow::closeIgnoredUntilTheSessionEnds_data() {
    QTest::addColumn<bool>("noClose");
    QTest::addColumn<bool>("sessionEnds");
    QTest::addColumn<bool>("closed");
    QTest::newRow("protected: close ignored") << true << false << false;
    QTest::newRow("protected, after the session-end query: closed") << true << true << true;
    QTest::newRow("unprotected: closed") << false << false << true;
}

void TestLyricsWindow::closeIgnoredUntilTheSessionEnds() {
    QFETCH(bool, noClose);
    QFETCH(bool, sessionEnds);
    QFETCH(bool, closed);
    LyricsWindow strip;
    QVERIFY(strip.Create(300, 100));
    strip.SetNoClose(noClose);
    QWidget* window = strip.GetHandle();
    // The protection is stored as an int property on the widget, 1 when on and 0 when off.
    QCOMPARE(window->property(kNoCloseProperty).toInt(), noClose ? 1 : 0);
    if (noClose) QVERIFY(!window->close());  // the first request always meets the protection
    QVERIFY(window->isVisible());
    if (sessionEnds) QueryEndSession();
    // QWidget::close returns true only when the widget was closed, so a false return means the
    // close event was ignored.
    QCOMPARE(window->close(), closed);
    QCOMPARE(window->isVisible(), !closed);
    QVERIFY(strip.IsCreated());  // a close hides; the window object stays
}

void TestLyricsWindow::leftButtonDragsWhenHitMoveIsSet_data() {
    QTest::addColumn<bool>("hitMove");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("moved");
    // A press at (150, 50) and a release at (200, 30) should move the strip by (50, -20). HitMove
    // off or the right button must leave it where it was.
    QTest::newRow("left button with HitMove follows the pointer")
        << true << Qt::LeftButton << QPoint(50, -20);
    QTest::newRow("HitMove off: stays") << false << Qt::LeftButton << QPoint();
    QTest::newRow("right button: stays") << true << Qt::RightButton << QPoint();
}

void TestLyricsWindow::leftButtonDragsWhenHitMoveIsSet() {
    QFETCH(bool, hitMove);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, moved);
    LyricsWindow strip;
    QVERIFY(strip.Create(300, 100));
    strip.SetDragMove(hitMove);
    strip.SetText("drag");
    QWidget* window = strip.GetHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QPoint before(strip.GetLeft(), strip.GetTop());
    QTest::mousePress(window, button, {}, QPoint(150, 50));
    QTest::mouseMove(window, QPoint(200, 30));
    QTest::mouseRelease(window, button, {}, QPoint(200, 30));
    QCOMPARE(QPoint(strip.GetLeft(), strip.GetTop()) - before, moved);
}

void TestLyricsWindow::moveKeepsThePictureSize() {
    LyricsWindow strip;
    QVERIFY(strip.Create(300, 100));
    strip.SetText("move");
    strip.Move(10, 20);
    QCOMPARE(QRect(strip.GetLeft(), strip.GetTop(), strip.GetWidth(), strip.GetHeight()),
             QRect(10, 20, 300, 100));
    // std::nullopt keeps the left edge, and 500 widens the window. The picture drawn afterwards
    // stays 300 x 100, the size given at Create.
    strip.Move(std::nullopt, 40, 500);
    QCOMPARE(QRect(strip.GetLeft(), strip.GetTop(), strip.GetWidth(), strip.GetHeight()),
             QRect(10, 40, 500, 100));
    strip.SetText("moved");
    QCOMPARE(strip.Picture().size(), QSize(300, 100));
}

void TestLyricsWindow::topmostBandOnAndOff() {
    LyricsWindow strip;
    QVERIFY(strip.Create(300, 100));
    QWidget* window = strip.GetHandle();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Qt hides a widget whose window flags change, so the checks that the strip stays visible with
    // the same handle cover that. The hint is checked on both the widget and its QWindow.
    strip.SetTopmost(false);
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->isVisible());
    strip.SetTopmost(true);
    QVERIFY(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->isVisible());
    QCOMPARE(strip.GetHandle(), window);
}

void TestLyricsWindow::attachAndDestroy() {
    LyricsWindow strip;
    // A null window cannot be attached, and Destroy fails when there is nothing to destroy.
    QVERIFY(!strip.Attach(nullptr));
    QVERIFY(!strip.Destroy());
    auto* existing = new QWidget;
    QPointer<QWidget> watched(existing);
    QVERIFY(strip.Attach(existing));
    QVERIFY(strip.IsCreated());
    StripProcedure* procedure = StripProcedure::Of(existing);
    QVERIFY(procedure);
    // Attach fails while a live window is owned. The rejected widget is a child of existing and
    // goes with it when Destroy deletes existing.
    QVERIFY(!strip.Attach(new QWidget(existing)));  // already owns a live window
    // A second object over the same window keeps the one procedure.
    LyricsWindow other;
    QVERIFY(other.Attach(existing));
    QCOMPARE(StripProcedure::Of(existing), procedure);
    // Destroy deletes the attached widget, as the null QPointer shows. The other object over the
    // same window also stops counting as created, and a second Destroy fails.
    QVERIFY(strip.Destroy());
    QVERIFY(watched.isNull());
    QVERIFY(!strip.IsCreated());
    QVERIFY(!other.IsCreated());
    QCOMPARE(strip.GetHandle(), nullptr);
    QVERIFY(!strip.Destroy());
    QVERIFY(strip.Create(200, 50));  // a fresh window after Destroy
}

void TestLyricsWindow::copySharesTheWindowNotTheStyle() {
    QPointer<QWidget> window;
    std::unique_ptr<LyricsWindow> copy;
    QImage originalPicture;
    {
        auto strip = PlainStrip();
        QVERIFY(strip);
        strip->SetText(kBlock);
        window = strip->GetHandle();
        // The copy shares the window and the current picture but keeps its own style: its blue
        // colours do not reach the original's red redraw.
        copy = strip->Copy();
        QCOMPARE(copy->GetHandle(), window.data());
        QCOMPARE(copy->Picture().cacheKey(), strip->Picture().cacheKey());
        copy->SetTextColors(kBlue, kBlue, -1, 0);
        copy->Redraw();
        strip->Redraw();
        originalPicture = Straight(strip->Picture());
    }
    // The original is gone; the copy still has the window, and its own colours.
    QVERIFY(!window.isNull());
    QVERIFY(copy->IsCreated());
    const QImage copied = Straight(copy->Picture());
    const QPoint inside = InkBox(copied, 254).center();
    QCOMPARE(copied.pixel(inside), 0xFF0000FFu);
    QCOMPARE(originalPicture.pixel(inside), 0xFFFF0000u);
    copy.reset();
    QVERIFY(window.isNull());
}

void TestLyricsWindow::toggleShowsThenHides() {
    LyricsWindow strip;
    QVERIFY(strip.Create(300, 100));
    strip.Hide();
    QWidget slider;
    slider.show();
    Text toggleText;  // empty at window creation
    // A click on a hidden strip shows it, sets the toggle text to "123" and hides the slider. A
    // second click hides the strip, empties the text and hides the slider again.
    ClickLyricsToggle(strip, &slider, toggleText);
    QVERIFY(strip.GetHandle()->isVisible());
    QCOMPARE(toggleText, Text("123"));
    QVERIFY(slider.isHidden());
    slider.show();
    ClickLyricsToggle(strip, &slider, toggleText);
    QVERIFY(!strip.GetHandle()->isVisible());
    QCOMPARE(toggleText, Text());
    QVERIFY(slider.isHidden());
    // Whatever the text holds besides empty counts as shown.
    toggleText = "x";
    strip.Show();
    // Any non-empty text counts as shown, so this click hides the strip. A null slider is
    // accepted.
    ClickLyricsToggle(strip, nullptr, toggleText);
    QVERIFY(!strip.GetHandle()->isVisible());
    QCOMPARE(toggleText, Text());
}

void TestLyricsWindow::settingsStyleReachesTheStrip_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("colour1");
    QTest::addColumn<int>("colour2");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("family");
    // 255 is red and 16711680 (0xFF0000) is blue. Style 5 is bold with underline, and kind 2
    // mirrors the gradient.
    QTest::newRow("微软雅黑 60 bold underlined, red-blue-red")
        << "微软雅黑" << 60 << 5 << 255 << 16711680 << 2 << "WenQuanYi Micro Hei";
    QTest::newRow("a file with only [GECI]: 黑体 30, solid black")
        << "黑体" << 30 << 0 << 0 << 0 << 0 << "WenQuanYi Zen Hei";
}

void TestLyricsWindow::settingsStyleReachesTheStrip() {
    QFETCH(QString, face);
    QFETCH(int, size);
    QFETCH(int, style);
    QFETCH(int, colour1);
    QFETCH(int, colour2);
    QFETCH(int, kind);
    QFETCH(QString, family);
    LyricsWindow strip;
    QVERIFY(strip.Create(600, 150));
    strip.SetText(kBlock);
    const qint64 before = strip.Picture().cacheKey();
    // LyricsWindowStyle is used through its LyricsStripStyle interface. Setting font and colours
    // leaves the picture alone until Redraw.
    LyricsWindowStyle panelStyle(strip);
    LyricsStripStyle& settings = panelStyle;
    // The style bits are split into bold (1), italic (2) and underline (4).
    settings.SetFont(StringToText(face), size, style & 1, style & 2, style & 4);
    settings.SetTextColors(colour1, colour2, 0, kind);
    QCOMPARE(strip.Picture().cacheKey(), before);  // neither redraws
    settings.Redraw();
    QVERIFY(strip.Picture().cacheKey() != before);
    QCOMPARE(strip.FontFamily(), family);
    QCOMPARE(strip.FontSize(), float(size));
    QCOMPARE(strip.FontStyle(), style);
    // The block's middle column: colour1 at the top, colour2 (or colour1) in the middle.
    const QImage picture = Straight(strip.Picture());
    const QRectF box = TextBoxOf(strip, kBlock);
    const int x = int(box.center().x());
    // Three rows in, a mirrored gradient has already moved a little away from colour1, hence 40
    // allowed there. The middle must be colour2 for kind 2 and colour1 otherwise, within 6.
    QVERIFY(ColourDistance(picture.pixel(x, int(box.top()) + 3), ArgbFromReference(colour1)) <= 40);
    QVERIFY(ColourDistance(picture.pixel(x, int(box.center().y())),
                           ArgbFromReference(kind == 2 ? colour2 : colour1)) <= 6);
}

void TestLyricsWindow::releasedAfterTheApplicationEndsCleanly() {
    // The program's exit clean-up may release the strip after the application object is gone.
    QProcess child;
    // This program runs itself again with the flag. The child must end normally with exit code 0.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--release-at-exit")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

namespace {

// This strip is deleted by the atexit handler, after main has returned and the QApplication inside
// ReleaseAtExit is gone.
LyricsWindow* stripAtExit = nullptr;

int ReleaseAtExit(int argc, char** argv) {
    // The handler runs at process exit, after ReleaseAtExit has returned and its application has
    // been destroyed, so the strip is released with no QApplication left.
    std::atexit([] { delete stripAtExit; });
    QApplication application(argc, argv);
    stripAtExit = new LyricsWindow;
    // Exit code 1 marks a failed Create. Otherwise the strip is left alive for the exit handler.
    if (!stripAtExit->Create()) return 1;
    stripAtExit->SetText("exit");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Passing argc 1 keeps the flag away from QApplication's own argument handling.
    if (argc > 1 && qstrcmp(argv[1], "--release-at-exit") == 0) return ReleaseAtExit(1, argv);
    QApplication application(argc, argv);
    TestLyricsWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lyricswindow.moc"
