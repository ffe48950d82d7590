// A glyph mask painted in a brush gives the pixels of filling the path with that brush.
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include "StripPixels.h"
#include "lyrics/GlyphMask.h"

using namespace lumora;
using namespace lumora::test;

class TestGlyphMask : public QObject {
    Q_OBJECT
private slots:
    void maskPaintsAsTheFilledPath_data();
    void maskPaintsAsTheFilledPath();
    void emptyPathPaintsNothing();
};

// Each row gives a brush, an offset to move the path by, the text's baseline origin and the device
// pixel ratio.
void TestGlyphMask::maskPaintsAsTheFilledPath_data() {
    QTest::addColumn<QBrush>("brush");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<qreal>("ratio");
    // A vertical gradient makes the colour depend on y. The comparison then also checks where the
    // brush is sampled, not only which pixels are covered.
    QLinearGradient gradient(0, 20, 0, 90);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    gradient.setSpread(QGradient::ReflectSpread);
    QTest::newRow("solid, whole-pixel origin")
        << QBrush(Qt::green) << QPoint() << QPointF(10, 70) << 1.0;
    QTest::newRow("half transparent, fractional origin")
        << QBrush(QColor(0, 0, 0, 150)) << QPoint() << QPointF(10.37, 70.61) << 1.0;
    QTest::newRow("gradient moved by 3")
        << QBrush(gradient) << QPoint(3, 3) << QPointF(12.5, 71.25) << 1.0;
    // On scaled screens the mask has the device's pixels, as a direct fill there has.
    QTest::newRow("screen scaled by 2, gradient moved by 3")
        << QBrush(gradient) << QPoint(3, 3) << QPointF(12.5, 71.25) << 2.0;
    QTest::newRow("screen scaled by 1.5, fractional origin moved by 2")
        << QBrush(QColor(200, 30, 0)) << QPoint(2, 2) << QPointF(10.37, 70.61) << 1.5;
}

void TestGlyphMask::maskPaintsAsTheFilledPath() {
    QFETCH(QBrush, brush);
    QFETCH(QPoint, offset);
    QFETCH(QPointF, origin);
    QFETCH(qreal, ratio);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(60);
    font.setBold(true);
    QPainterPath path;
    path.addText(origin, font, QStringLiteral("歌词 Ag"));

    // The picture has size times ratio device pixels, 540 x 165 at 1.5. Setting the ratio lets
    // both painters use the logical 360 x 110 coordinates.
    QImage filled(QSize(360, 110) * ratio, QImage::Format_ARGB32_Premultiplied);
    filled.setDevicePixelRatio(ratio);
    filled.fill(Qt::transparent);
    // Both pictures start as the same transparent image; painting into either one detaches it
    // under Qt's implicit sharing.
    QImage masked = filled;
    {
        QPainter painter(&filled);
        painter.setRenderHint(QPainter::Antialiasing);
        // The reference: the path moved by the offset and filled directly, antialiased.
        painter.fillPath(path.translated(offset), brush);
    }
    {
        QPainter painter(&masked);
        // The mask covers the logical rectangle at the picture's ratio and is painted with the
        // same brush and offset as the reference.
        GlyphMask(path, QRect(0, 0, 360, 110), ratio).Paint(painter, brush, offset);
    }
    // Keeps the test from passing on two empty pictures.
    QVERIFY(!InkBox(Straight(filled)).isEmpty());
    for (int y = 0; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x) {
            const QRgb a = filled.pixel(x, y);
            const QRgb b = masked.pixel(x, y);
            // Alpha may differ by 1 and each colour channel by 2. The message prints the mask's
            // pixel, then the filled one, as eight hex digits.
            if (std::abs(qAlpha(a) - qAlpha(b)) > 1 || ColourDistance(a, b) > 2)
                QFAIL(qPrintable(QStringLiteral("%1,%2: %3 against %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(b, 8, 16)
                                     .arg(a, 8, 16)));
        }
}

// An empty path with the default ratio, painted at an offset, must leave every pixel fully
// transparent. InkBox's default threshold of 0 counts even alpha 1.
void TestGlyphMask::emptyPathPaintsNothing() {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GlyphMask(QPainterPath(), image.rect()).Paint(painter, QBrush(Qt::red), QPoint(2, 2));
    // Ends painting before the picture is read.
    painter.end();
    QVERIFY(InkBox(Straight(image)).isEmpty());
}

QTEST_MAIN(TestGlyphMask)
#include "tst_glyphmask.moc"
