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

void TestGlyphMask::maskPaintsAsTheFilledPath_data() {
    QTest::addColumn<QBrush>("brush");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPointF>("origin");
    QLinearGradient gradient(0, 20, 0, 90);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    gradient.setSpread(QGradient::ReflectSpread);
    QTest::newRow("solid, whole-pixel origin") << QBrush(Qt::green) << QPoint() << QPointF(10, 70);
    QTest::newRow("half transparent, fractional origin")
        << QBrush(QColor(0, 0, 0, 150)) << QPoint() << QPointF(10.37, 70.61);
    QTest::newRow("gradient moved by 3")
        << QBrush(gradient) << QPoint(3, 3) << QPointF(12.5, 71.25);
}

void TestGlyphMask::maskPaintsAsTheFilledPath() {
    QFETCH(QBrush, brush);
    QFETCH(QPoint, offset);
    QFETCH(QPointF, origin);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(60);
    font.setBold(true);
    QPainterPath path;
    path.addText(origin, font, QStringLiteral("歌词 Ag"));

    QImage filled(360, 110, QImage::Format_ARGB32_Premultiplied);
    filled.fill(Qt::transparent);
    QImage masked = filled;
    {
        QPainter painter(&filled);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path.translated(offset), brush);
    }
    {
        QPainter painter(&masked);
        GlyphMask(path, filled.rect()).Paint(painter, brush, offset);
    }
    QVERIFY(!InkBox(Straight(filled)).isEmpty());
    for (int y = 0; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x) {
            const QRgb a = filled.pixel(x, y);
            const QRgb b = masked.pixel(x, y);
            if (std::abs(qAlpha(a) - qAlpha(b)) > 1 || ColourDistance(a, b) > 2)
                QFAIL(qPrintable(QStringLiteral("%1,%2: %3 against %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(b, 8, 16)
                                     .arg(a, 8, 16)));
        }
}

void TestGlyphMask::emptyPathPaintsNothing() {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GlyphMask(QPainterPath(), image.rect()).Paint(painter, QBrush(Qt::red), QPoint(2, 2));
    painter.end();
    QVERIFY(InkBox(Straight(image)).isEmpty());
}

QTEST_MAIN(TestGlyphMask)
#include "tst_glyphmask.moc"
