// The edge docking step as a table: each of the eight checks at its boundaries, the edge cases
// of docking at the top, left and right, and the order of the checks, each seeing the position
// the ones before it left. Window 400 x 300 on a 1280 x 800 screen unless a row says otherwise.
#include <QTest>

#include "ui/EdgeDocking.h"

using lumora::DockingMove;
using lumora::EdgeDockingStep;
using lumora::InSightPosition;
using lumora::PartInSight;
using lumora::PointerAway;

namespace {

// Defaults for rows that pass no Geometry. Docked at the right, the left edge is 1280 - 400 = 880.
// The hidden positions 3 - 400 = -397, 3 - 300 = -297 and 1280 - 3 = 1277 leave 3 pixels on the
// screen.
struct Geometry {
    int width = 400;
    int height = 300;
    int screenWidth = 1280;
    int screenHeight = 800;
};

}  // namespace

class TestEdgeDocking : public QObject {
    Q_OBJECT
private slots:
    void step_data();
    void step();
    void inSight_data();
    void inSight();
    void partInSight_data();
    void partInSight();
    void pointerAway_data();
    void pointerAway();
};

// `checks` lists the checks that fired, in order. `position` is compared only when `moves` is
// true.
void TestEdgeDocking::step_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("pointerX");
    QTest::addColumn<int>("pointerY");
    QTest::addColumn<QList<int>>("checks");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QPoint>("position");

    // An empty optional means no move: `moves` becomes false and `position` gets a null QPoint
    // that step never compares.
    auto row = [](const char* name, int left, int top, int mx, int my, QList<int> checks,
                  std::optional<QPoint> position, Geometry g = {}) {
        QTest::newRow(name) << g.width << g.height << g.screenWidth << g.screenHeight << left << top
                            << mx << my << checks << position.has_value()
                            << position.value_or(QPoint());
    };
    // `stays` names the empty optional so that rows expecting no move read as such.
    const std::nullopt_t stays = std::nullopt;

    // 1: the top-left corner.
    row("1: top-left corner, pointer on the window: docked left at top 1", -10, -10, 100, 100, {1},
        QPoint(0, 1));
    // Check 1 moves the window to (0, 1). Check 6 then sees it docked at the left with the pointer
    // (600, 600) outside, and hides it at left -397, top kept at 1.
    row("1 then 6: from the corner with the pointer away: hidden at the left", -10, -10, 600, 600,
        {1, 6}, QPoint(-397, 1));
    // The corner needs left and top both below 0.
    row("1: left 0 is not in the corner", 0, -10, 100, 100, {}, stays);
    row("1: top 0 is not in the corner", -10, 0, 100, 100, {}, stays);
    // 2: the top-right corner.
    row("2: top-right corner, pointer on the window: docked at the top a pixel short", 880, -10,
        1000, 100, {2}, QPoint(879, 0));
    // Check 2 leaves left 879 = SW - W - 1, one pixel short of 880, so check 8 does not count the
    // window as docked at the right. Check 4 sees it docked at the top with the pointer away and
    // hides it to top -297.
    row("2 then 4: from the corner with the pointer away: hidden upwards", 900, -10, 600, 600,
        {2, 4}, QPoint(879, -297));
    // Check 2 takes left from 880 (SW - W) upwards.
    row("2: left SW - W - 1 is not in the corner", 879, -10, 1000, 100, {}, stays);
    row("2: top 0 is not in the corner", 880, 0, 1000, 100, {}, stays);
    // 3: shown from above.
    row("3: hidden above, pointer on its strip: shown", 400, -297, 600, 0, {3}, QPoint(400, 0));
    row("3: pointer at y 2 is on the strip", 400, -297, 600, 2, {3}, QPoint(400, 0));
    row("3: pointer at y 3 is below the strip", 400, -297, 600, 3, {}, stays);
    row("3: pointer at x = left is not over the window", 400, -297, 400, 0, {}, stays);
    row("3: pointer at x = left + 1 is over it", 400, -297, 401, 0, {3}, QPoint(400, 0));
    row("3: pointer at x = left + width is not over it", 400, -297, 800, 0, {}, stays);
    row("3: pointer at x = left + width - 1 is over it", 400, -297, 799, 0, {3}, QPoint(400, 0));
    // 4: hidden upwards.
    row("4: docked at the top, pointer below it: hidden, 3 rows left", 400, 0, 600, 301, {4},
        QPoint(400, -297));
    // Check 4 keeps the window while the pointer lies within left..left + width and y up to top +
    // height, both ends included. That is unlike check 3's strict x range: y 300 keeps it, while
    // 301, left - 1 or left + width + 1 hide it.
    row("4: pointer at y = top + height keeps it", 400, 0, 600, 300, {}, stays);
    row("4: pointer at x = left - 1 hides it", 400, 0, 399, 100, {4}, QPoint(400, -297));
    row("4: pointer at x = left keeps it", 400, 0, 400, 100, {}, stays);
    row("4: pointer at x = left + width + 1 hides it", 400, 0, 801, 100, {4}, QPoint(400, -297));
    row("4: pointer at x = left + width keeps it", 400, 0, 800, 100, {}, stays);
    // Top -50 still counts as docked at the top: any top up to 0 does, for left from 1 to SW - W -
    // 1. Left 0 belongs to the left edge and 880 to the right edge.
    row("4: dragged above the edge, pointer away: hidden", 400, -50, 600, 400, {4},
        QPoint(400, -297));
    row("4: top 1 is not docked at the top", 400, 1, 600, 600, {}, stays);
    row("4: left 0 is not docked at the top", 0, 0, 600, 600, {}, stays);
    row("4: left 1 is docked at the top", 1, 0, 600, 600, {4}, QPoint(1, -297));
    row("4: left SW - W is not docked at the top", 880, 0, 600, 600, {}, stays);
    row("4: left SW - W - 1 is docked at the top", 879, 0, 600, 600, {4}, QPoint(879, -297));
    // Check 4 fires on a window already at -297, but the result equals the current position, so no
    // position is returned.
    row("4: hidden above, pointer away: stays hidden", 400, -297, 600, 600, {4}, stays);
    // 5: shown from the left.
    row("5: hidden at the left, pointer on its strip: shown", -397, 200, 0, 300, {5},
        QPoint(0, 200));
    row("5: pointer at x 2 is on the strip", -397, 200, 2, 300, {5}, QPoint(0, 200));
    row("5: pointer at x 3 is beside the strip", -397, 200, 3, 300, {}, stays);
    row("5: pointer at y = top is not beside the window", -397, 200, 0, 200, {}, stays);
    row("5: pointer at y = top + 1 is beside it", -397, 200, 0, 201, {5}, QPoint(0, 200));
    row("5: pointer at y = top + height is not beside it", -397, 200, 0, 500, {}, stays);
    // 6: hidden to the left.
    row("6: docked at the left, pointer right of its width: hidden, 3 columns left", 0, 200, 401,
        300, {6}, QPoint(-397, 200));
    // Check 6 keeps the window while the pointer x is at most the width (400) and y lies within
    // top..top + height, ends included. "Docked at the left" takes top from 1 to SH - H - 1 = 499.
    row("6: pointer at x = width keeps it", 0, 200, 400, 300, {}, stays);
    row("6: pointer at y = top - 1 hides it", 0, 200, 100, 199, {6}, QPoint(-397, 200));
    row("6: pointer at y = top keeps it", 0, 200, 100, 200, {}, stays);
    row("6: pointer at y = top + height + 1 hides it", 0, 200, 100, 501, {6}, QPoint(-397, 200));
    row("6: pointer at y = top + height keeps it", 0, 200, 100, 500, {}, stays);
    row("6: top 1 is docked at the left", 0, 1, 600, 600, {6}, QPoint(-397, 1));
    row("6: top SH - H - 1 is docked at the left", 0, 499, 600, 100, {6}, QPoint(-397, 499));
    row("6: top SH - H is not docked at the left", 0, 500, 600, 100, {}, stays);
    // With left -100 the window ends at x 300, yet x 350 keeps it: the bound is the width 400, not
    // left + width.
    row("6: the pointer is measured against the width, not left + width", -100, 200, 350, 300, {},
        stays);
    // As with check 4, a window already at -397 fires check 6 without a new position.
    row("6: hidden at the left, pointer away: stays hidden", -397, 200, 600, 600, {6}, stays);
    // 7: to the right edge.
    row("7: pointer on the right screen edge beside a window mid-screen: placed at the edge", 400,
        200, 1278, 300, {7}, QPoint(880, 200));
    // Check 7 needs the pointer x at SW - 2 or SW - 1 (1278, 1279), with y strictly between top
    // and top + height. It places the left at SW - W = 880 from wherever the window was, hidden at
    // 1277 included.
    row("7: pointer at x = SW - 3 is not on the edge", 400, 200, 1277, 300, {}, stays);
    row("7: pointer in the last column", 400, 200, 1279, 300, {7}, QPoint(880, 200));
    row("7: pointer level with the window's top is not beside it", 400, 200, 1278, 200, {}, stays);
    row("7: pointer level with top + 1 is beside it", 400, 200, 1278, 201, {7}, QPoint(880, 200));
    row("7: pointer level with top + height is not beside it", 400, 200, 1278, 500, {}, stays);
    row("7: hidden at the right, pointer on the edge: shown", 1277, 200, 1279, 300, {7},
        QPoint(880, 200));
    // 8: hidden to the right.
    row("8: docked at the right, pointer left of it: hidden, 3 columns left", 880, 200, 879, 300,
        {8}, QPoint(1277, 200));
    // Check 8 keeps the window while the pointer x is at least SW - W (880) and y lies within
    // top..top + height, ends included. It hides the window to SW - 3 = 1277, with top from 1 to
    // 499.
    row("8: pointer at x = SW - W keeps it", 880, 200, 880, 300, {}, stays);
    row("8: pointer at y = top - 1 hides it", 880, 200, 1000, 199, {8}, QPoint(1277, 200));
    row("8: pointer at y = top keeps it", 880, 200, 1000, 200, {}, stays);
    row("8: pointer at y = top + height + 1 hides it", 880, 200, 1000, 501, {8}, QPoint(1277, 200));
    row("8: pointer at y = top + height keeps it", 880, 200, 1000, 500, {}, stays);
    row("8: left SW - W - 1 is not docked at the right", 879, 200, 600, 100, {}, stays);
    row("8: top 1 is docked at the right", 880, 1, 600, 600, {8}, QPoint(1277, 1));
    row("8: top SH - H - 1 is docked at the right", 880, 499, 600, 100, {8}, QPoint(1277, 499));
    row("8: top SH - H is not docked at the right", 880, 500, 600, 100, {}, stays);
    row("8: hidden at the right, pointer away: stays hidden", 1277, 200, 600, 600, {8}, stays);
    // On a 1024-wide screen the window is docked at 1024 - 400 = 624 and hidden at 1024 - 3 =
    // 1021.
    row("8: on a 1024 x 768 screen", 624, 100, 500, 200, {8}, QPoint(1021, 100),
        Geometry{400, 300, 1024, 768});
    // The order: each check sees the position the checks before it left.
    row("4 then 7 with the top 4 set: pointer level with the hidden strip", 400, 0, 1279, 1, {4, 7},
        QPoint(880, -297));
    // Check 4 runs first and sets top to -297, so y 150 is no longer strictly between top and top
    // + height (3), and check 7 does not fire. In the row above, y 1 lies in that range, so check
    // 7 moves left to 880 and keeps top -297.
    row("7 sees the top 4 set: pointer no longer beside the window", 400, 0, 1279, 150, {4},
        QPoint(400, -297));
    // From (879, -297) the pointer (1278, 1) is on the top strip, so check 3 shows the window at
    // top 0. Check 7 then finds y 1 inside 0..300 and moves the window to left 880.
    row("3 then 7: shown from above at the right edge", 879, -297, 1278, 1, {3, 7}, QPoint(880, 0));
    row("a window in the middle with the pointer elsewhere stays", 400, 200, 100, 100, {}, stays);
}

void TestEdgeDocking::step() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, pointerX);
    QFETCH(int, pointerY);
    QFETCH(QList<int>, checks);
    QFETCH(bool, moves);
    QFETCH(QPoint, position);

    // One call computes every check in order. The expected list proves which checks fired and in
    // what order, the position proves where they left the window.
    const DockingMove move =
        EdgeDockingStep(left, top, width, height, screenWidth, screenHeight, pointerX, pointerY);
    QCOMPARE(move.checks, checks);
    QCOMPARE(move.position.has_value(), moves);
    if (moves) QCOMPARE(*move.position, position);
}

void TestEdgeDocking::inSight_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QPoint>("position");
    // Window 400 x 300 on 1280 x 800.
    QTest::newRow("hidden above: a pixel below the top") << 300 << 3 - 300 << QPoint(300, 1);
    QTest::newRow("docked at the top, shown: a pixel below it") << 300 << 0 << QPoint(300, 1);
    QTest::newRow("hidden at the left: a pixel right of it") << 3 - 400 << 200 << QPoint(1, 200);
    QTest::newRow("hidden at the right: a pixel short of it") << 1277 << 200 << QPoint(879, 200);
    QTest::newRow("docked at the right, shown: a pixel short") << 880 << 200 << QPoint(879, 200);
    QTest::newRow("in the top-left corner") << -50 << -50 << QPoint(1, 1);
    // A window below the bottom is raised to SH - H = 500. A window already at 500 stays.
    QTest::newRow("below the bottom: lifted onto the screen") << 300 << 700 << QPoint(300, 500);
    QTest::newRow("in sight already: stays") << 300 << 200 << QPoint(300, 200);
    QTest::newRow("at the bottom edge: stays") << 300 << 500 << QPoint(300, 500);
}

void TestEdgeDocking::inSight() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QPoint, position);
    const Geometry g;
    const QPoint inSight =
        InSightPosition(left, top, g.width, g.height, g.screenWidth, g.screenHeight);
    QCOMPARE(inSight, position);
    // No docking step takes it away again, with the pointer anywhere short of the right screen
    // edge (which brings a window against that edge).
    for (const QPoint pointer : {QPoint(0, 0), QPoint(640, 799), QPoint(5, 400), QPoint(1200, 0)}) {
        const DockingMove move =
            EdgeDockingStep(inSight.x(), inSight.y(), g.width, g.height, g.screenWidth,
                            g.screenHeight, pointer.x(), pointer.y());
        // The failure names the pointer that moved the window.
        QVERIFY2(!move.position,
                 qPrintable(QStringLiteral("pointer %1,%2").arg(pointer.x()).arg(pointer.y())));
    }
}

// The part is the frame cut to the screen 0..1280 by 0..800. For example, a frame at left 1277 and
// width 400 keeps x 1277..1279, a width of 3.
void TestEdgeDocking::partInSight_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("part");
    // Window 400 x 300 on 1280 x 800, where the steps hide it.
    QTest::newRow("hidden above: its last 3 rows along the top edge")
        << QRect(300, 3 - 300, 400, 300) << QRect(300, 0, 400, 3);
    QTest::newRow("hidden at the left: its last 3 columns along the left edge")
        << QRect(3 - 400, 200, 400, 300) << QRect(0, 200, 3, 300);
    QTest::newRow("hidden at the right: its first 3 columns along the right edge")
        << QRect(1277, 200, 400, 300) << QRect(1277, 200, 3, 300);
    QTest::newRow("from the top-right corner, hidden above a pixel short of the edge")
        << QRect(879, -297, 400, 300) << QRect(879, 0, 400, 3);
    QTest::newRow("in sight: all of it") << QRect(300, 200, 400, 300) << QRect(300, 200, 400, 300);
    // For an empty expected part, partInSight checks only emptiness, so any empty rectangle
    // passes.
    QTest::newRow("wholly off the screen: nothing") << QRect(-500, 200, 400, 300) << QRect();
}

void TestEdgeDocking::partInSight() {
    QFETCH(QRect, frame);
    QFETCH(QRect, part);
    const QRect got = PartInSight(frame, 1280, 800);
    QCOMPARE(got.isEmpty(), part.isEmpty());
    if (!part.isEmpty()) QCOMPARE(got, part);
}

// PointerAway gives a point outside the frame, and the step run from there must hide a docked
// window and move no other.
void TestEdgeDocking::pointerAway_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<int>>("checks");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QPoint>("position");
    // Window 400 x 300 on 1280 x 800: a docked window hides, a hidden one stays, others stay.
    QTest::newRow("docked at the top: hidden upwards")
        << QRect(400, 0, 400, 300) << QList<int>{4} << true << QPoint(400, -297);
    QTest::newRow("hidden above: stays hidden")
        << QRect(400, -297, 400, 300) << QList<int>{4} << false << QPoint();
    QTest::newRow("docked at the left: hidden to the left")
        << QRect(0, 200, 400, 300) << QList<int>{6} << true << QPoint(-397, 200);
    QTest::newRow("hidden at the left: stays hidden")
        << QRect(-397, 200, 400, 300) << QList<int>{6} << false << QPoint();
    QTest::newRow("docked at the right: hidden to the right")
        << QRect(880, 200, 400, 300) << QList<int>{8} << true << QPoint(1277, 200);
    // Only check 8 fires, so the pointer PointerAway picks for a window hidden at the right lies
    // outside check 7's edge columns.
    QTest::newRow("hidden at the right: stays hidden, not brought back by check 7")
        << QRect(1277, 200, 400, 300) << QList<int>{8} << false << QPoint();
    QTest::newRow("docked at the top near the right edge: hidden upwards")
        << QRect(879, 0, 400, 300) << QList<int>{4} << true << QPoint(879, -297);
    QTest::newRow("in the middle: stays")
        << QRect(400, 200, 400, 300) << QList<int>{} << false << QPoint();
    QTest::newRow("at the bottom edge: stays")
        << QRect(400, 500, 400, 300) << QList<int>{} << false << QPoint();
}

void TestEdgeDocking::pointerAway() {
    QFETCH(QRect, frame);
    QFETCH(QList<int>, checks);
    QFETCH(bool, moves);
    QFETCH(QPoint, position);
    // Checked first, so the step below really sees a pointer away from the window.
    const QPoint pointer = PointerAway(frame, 1280, 800);
    QVERIFY(!frame.contains(pointer));
    const DockingMove move = EdgeDockingStep(frame.x(), frame.y(), frame.width(), frame.height(),
                                             1280, 800, pointer.x(), pointer.y());
    QCOMPARE(move.checks, checks);
    QCOMPARE(move.position.has_value(), moves);
    if (moves) QCOMPARE(*move.position, position);
}

// QTEST_GUILESS_MAIN runs these checks under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestEdgeDocking)
#include "tst_edgedocking.moc"
