// The drawn part of a picture as rectangles: exactly the pixels above the alpha threshold, in the
// y-x banded order the X server's SHAPE extension checks, with rows of the same runs merged.
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTest>
#include <vector>

#include "lyrics/DrawnRegion.h"

using namespace lumora;

namespace {

// One rectangle of the test picture and the alpha its pixels get; the colour is fixed in Picture.
struct Fill {
    QRect rect;
    int alpha;
};

// Builds a fully transparent premultiplied picture, then sets every pixel of each Fill's
// rectangle, edges included, to one orange colour premultiplied with that Fill's alpha. A later
// Fill overwrites an earlier one where they overlap. qPremultiply keeps the alpha, so the alpha
// DrawnRectangles reads back is exactly the Fill's.
QImage Picture(QSize size, const QList<Fill>& fills) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    for (const Fill& fill : fills) {
        for (int y = fill.rect.top(); y <= fill.rect.bottom(); ++y)
            for (int x = fill.rect.left(); x <= fill.rect.right(); ++x)
                picture.setPixel(x, y, qPremultiply(qRgba(200, 120, 40, fill.alpha)));
    }
    return picture;
}

// The rectangles are the y-x banded form the SHAPE extension's ordering YXBanded promises: sorted
// by top then left, the rectangles of one band share top and height and do not overlap, and
// bands do not overlap.
bool Banded(const std::vector<QRect>& rectangles) {
    // Each rectangle is checked only against the one before it. Because a band's rectangles share
    // top and height, the last of a band has the band's bottom, so one check is enough for bands
    // too: QRect(0, 0, 3, 10) ends at row 9, so a next band may start at row 10. Fewer than two
    // rectangles always pass.
    for (size_t i = 1; i < rectangles.size(); ++i) {
        const QRect& a = rectangles[i - 1];
        const QRect& b = rectangles[i];
        if (b.top() == a.top()) {
            if (b.height() != a.height() || b.left() <= a.right()) return false;
        } else if (b.top() <= a.bottom()) {
            return false;
        }
    }
    return true;
}

// Overlaps simply merge here, so the result says which pixels are covered, not how many times.
QRegion Union(const std::vector<QRect>& rectangles) {
    QRegion region;
    for (const QRect& r : rectangles)
        region += r;
    return region;
}

// Row by row, pixel by pixel (a row's drawn pixels joined, to keep the region small).
QRegion PixelsAbove(const QImage& picture, int minAlpha) {
    // A reference that does not use DrawnRectangles. pixel() hands back straight ARGB, so alpha is
    // read as drawn. The test is strictly above minAlpha, as in the row where alpha 16 at
    // threshold 16 is left out and 17 is kept.
    QRegion region;
    for (int y = 0; y < picture.height(); ++y) {
        QRegion row;
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > minAlpha) row += QRect(x, y, 1, 1);
        region += row;
    }
    return region;
}

}  // namespace

// Lets QList<Fill> be a QTest data column.
Q_DECLARE_METATYPE(Fill)

class TestDrawnRegion : public QObject {
    Q_OBJECT
private slots:
    void rectanglesOfShapes_data();
    void rectanglesOfShapes();
    void lineOfTextIsCoveredExactly_data();
    void lineOfTextIsCoveredExactly();
    void otherFormatsAreRead();
};

void TestDrawnRegion::rectanglesOfShapes_data() {
    QTest::addColumn<QList<Fill>>("fills");  // on a 40 x 30 picture
    QTest::addColumn<int>("minAlpha");
    QTest::addColumn<QList<QRect>>("expected");

    // With no pixel above the threshold the result is an empty list, not an empty rectangle.
    QTest::newRow("nothing drawn: no rectangle") << QList<Fill>{} << 16 << QList<QRect>{};
    QTest::newRow("a square is one rectangle")
        << QList<Fill>{{QRect(2, 3, 10, 10), 255}} << 16 << QList<QRect>{QRect(2, 3, 10, 10)};
    QTest::newRow("faint pixels are left out")
        << QList<Fill>{{QRect(0, 0, 5, 5), 16}, {QRect(10, 10, 4, 4), 17}} << 16
        << QList<QRect>{QRect(10, 10, 4, 4)};
    // At threshold 127 a fill of 127 is dropped and one of 128 is kept, so the comparison is
    // strict.
    QTest::newRow("the threshold decides: half covered is not shown")
        << QList<Fill>{{QRect(0, 0, 5, 5), 127}, {QRect(10, 0, 5, 5), 128}} << 127
        << QList<QRect>{QRect(10, 0, 5, 5)};
    QTest::newRow("two squares side by side share a band")
        << QList<Fill>{{QRect(1, 1, 3, 4), 255}, {QRect(10, 1, 5, 4), 200}} << 16
        << QList<QRect>{QRect(1, 1, 3, 4), QRect(10, 1, 5, 4)};
    // Columns 1 to 3 and 4 to 8 join into one run of width 8 even though their alphas differ,
    // since both are above 16.
    QTest::newRow("touching runs are one")
        << QList<Fill>{{QRect(1, 1, 3, 4), 255}, {QRect(4, 1, 5, 4), 60}} << 16
        << QList<QRect>{QRect(1, 1, 8, 4)};
    // Rows 0 to 9 hold the run 0 to 2 and rows 10 to 11 the run 0 to 11. The runs differ, so the
    // rows form two bands.
    QTest::newRow("an L is two bands")
        << QList<Fill>{{QRect(0, 0, 3, 10), 255}, {QRect(0, 10, 12, 2), 255}} << 16
        << QList<QRect>{QRect(0, 0, 3, 10), QRect(0, 10, 12, 2)};
    // Rows 2 and 3 hold two runs, 0 to 1 and 4 to 5, with the hole at columns 2 and 3 between
    // them. They make one band of two rectangles, between the full rows above and below.
    QTest::newRow("a ring: the hole is left out")
        << QList<Fill>{{QRect(0, 0, 6, 2), 255},
                       {QRect(0, 2, 2, 2), 255},
                       {QRect(4, 2, 2, 2), 255},
                       {QRect(0, 4, 6, 2), 255}}
        << 16
        << QList<QRect>{QRect(0, 0, 6, 2), QRect(0, 2, 2, 2), QRect(4, 2, 2, 2), QRect(0, 4, 6, 2)};
    // Row 0 is one band holding two single pixels at columns 0 and 39. Row 29 spans the whole
    // width.
    QTest::newRow("the picture's corners and edges")
        << QList<Fill>{{QRect(0, 0, 1, 1), 255},
                       {QRect(39, 0, 1, 1), 255},
                       {QRect(0, 29, 40, 1), 255}}
        << 16 << QList<QRect>{QRect(0, 0, 1, 1), QRect(39, 0, 1, 1), QRect(0, 29, 40, 1)};
    // Rows 3 to 5 are empty, so only consecutive rows with the same runs are merged, even when
    // runs match further down.
    QTest::newRow("the same runs apart are two bands")
        << QList<Fill>{{QRect(5, 0, 4, 3), 255}, {QRect(5, 6, 4, 3), 255}} << 16
        << QList<QRect>{QRect(5, 0, 4, 3), QRect(5, 6, 4, 3)};
}

void TestDrawnRegion::rectanglesOfShapes() {
    QFETCH(QList<Fill>, fills);
    QFETCH(int, minAlpha);
    QFETCH(QList<QRect>, expected);
    // Every row is drawn on a 40 x 30 picture, as the fills column says.
    const std::vector<QRect> rectangles = DrawnRectangles(Picture(QSize(40, 30), fills), minAlpha);
    // Turned into a QList so that QCOMPARE can print both sides when they differ.
    QCOMPARE(QList<QRect>(rectangles.begin(), rectangles.end()), expected);
}

void TestDrawnRegion::lineOfTextIsCoveredExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minAlpha");
    QTest::newRow("Chinese, outlined, input threshold")
        << QStringLiteral("欢迎进入简易小电台") << 16;
    QTest::newRow("Latin, shown threshold") << QStringLiteral("When the night has come") << 127;
}

// Antialiased text with a one-pixel outline leaves many partly covered edge pixels. The two
// thresholds therefore cut through real gradations of alpha, not just a hard edge.
void TestDrawnRegion::lineOfTextIsCoveredExactly() {
    QFETCH(QString, text);
    QFETCH(int, minAlpha);
    QImage picture(900, 150, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font;
        font.setPixelSize(50);
        font.setBold(true);
        QPainterPath path;
        path.addText(10, 90, font, text);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(227, 254, 0));
        painter.drawPath(path);
    }
    const std::vector<QRect> rectangles = DrawnRectangles(picture, minAlpha);
    QVERIFY(!rectangles.empty());
    QVERIFY(Banded(rectangles));
    // The same pixels, however either region is cut into rectangles.
    const QRegion missed = PixelsAbove(picture, minAlpha) ^ Union(rectangles);
    // On failure the message gives the number of differing rectangles and the top-left corner of
    // their bounding box.
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("%1 rectangles differ, around %2,%3")
                                              .arg(missed.rectCount())
                                              .arg(missed.boundingRect().x())
                                              .arg(missed.boundingRect().y())));
}

// Alpha 90 is above threshold 16 and survives each conversion. The same single rectangle is
// therefore expected from straight, byte-ordered RGBA and 16-bit premultiplied pixels alike.
void TestDrawnRegion::otherFormatsAreRead() {
    const QImage premultiplied = Picture(QSize(40, 30), {{QRect(3, 4, 7, 8), 90}});
    for (QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_RGBA8888, QImage::Format_RGBA64_Premultiplied}) {
        const std::vector<QRect> rectangles =
            DrawnRectangles(premultiplied.convertToFormat(format), 16);
        QCOMPARE(QList<QRect>(rectangles.begin(), rectangles.end()),
                 QList<QRect>{QRect(3, 4, 7, 8)});
    }
}

QTEST_MAIN(TestDrawnRegion)
#include "tst_drawnregion.moc"
