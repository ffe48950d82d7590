/*
 * Paints a square cover from a seed: a diagonal gradient between two random colours, one of four
 * translucent patterns, a soft corner light, then title and artist on a dark band over the lowest
 * 30%. Every random choice is drawn in a fixed order from one Random seeded in PaintCover.
 * Reordering the draws changes the cover a seed produces.
 */
#include "station/generator/CoverPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "station/generator/Random.h"

namespace lumora::station {

namespace {

// Picks a random hue in QColor's 0..359 range, with the caller's saturation and value.
QColor Hue(Random& random, int saturation, int value) {
    return QColor::fromHsv(random.Below(360), saturation, value);
}

void Rings(QPainter& painter, Random& random, double size) {
    const QPointF centre(size * (0.3 + 0.4 * random.Unit()), size * (0.25 + 0.3 * random.Unit()));
    QColor colour = Qt::white;
    // Seven circles with radii from 0.06 to 0.42 of the size. Alpha cycles 32, 44, 20, and pen
    // width alternates between double and single.
    for (int ring = 1; ring <= 7; ++ring) {
        colour.setAlpha(20 + 12 * (ring % 3));
        painter.setPen(QPen(colour, size * 0.012 * (1 + ring % 2)));
        painter.setBrush(Qt::NoBrush);
        const double radius = size * 0.06 * ring;
        painter.drawEllipse(centre, radius, radius);
    }
}

void Waves(QPainter& painter, Random& random, double size) {
    const double period = size / (1.5 + random.Unit() * 2);
    // Each band is filled down to the bottom edge, so the translucent fills stack and the lower
    // part grows brighter. Each wave is shifted in phase by its index in radians and sampled at 65
    // points.
    for (int wave = 0; wave < 4; ++wave) {
        QPainterPath path;
        const double base = size * (0.2 + 0.12 * wave);
        const double amplitude = size * (0.03 + 0.03 * random.Unit());
        path.moveTo(0, base);
        for (int x = 0; x <= 64; ++x) {
            const double px = size * x / 64.0;
            path.lineTo(px, base + amplitude * std::sin(2 * std::numbers::pi * px / period + wave));
        }
        path.lineTo(size, size);
        path.lineTo(0, size);
        path.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 18 + 6 * wave));
        painter.drawPath(path);
    }
}

void Discs(QPainter& painter, Random& random, double size) {
    painter.setPen(Qt::NoPen);
    for (int disc = 0; disc < 9; ++disc) {
        QColor colour = Hue(random, 120 + random.Below(100), 200 + random.Below(55));
        colour.setAlpha(50 + random.Below(70));
        painter.setBrush(colour);
        const double radius = size * (0.04 + 0.14 * random.Unit());
        // Centres stay in the upper three quarters, which keeps most discs above the text band.
        painter.drawEllipse(QPointF(size * random.Unit(), size * 0.75 * random.Unit()), radius,
                            radius);
    }
}

void Stripes(QPainter& painter, Random& random, double size) {
    // save and restore keep the translate and rotate from reaching the light and text drawn later.
    painter.save();
    painter.translate(size / 2, size / 2);
    painter.rotate(-30 + 60 * random.Unit());
    painter.setPen(Qt::NoPen);
    for (int stripe = -6; stripe <= 6; ++stripe) {
        painter.setBrush(QColor(255, 255, 255, stripe % 2 ? 16 : 34));
        // The rectangles run from -size to size so the rotated stripes still cover the corners.
        // Odd indices get the fainter alpha, negative ones too, since -1 % 2 is -1.
        painter.drawRect(QRectF(stripe * size * 0.12, -size, size * 0.06, size * 2));
    }
    painter.restore();
}

}  // namespace

QImage PaintCover(int size, uint64_t seed, const QString& title, const QString& artist) {
    Random random(seed);
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double extent = size;

    QLinearGradient background(0, 0, extent, extent);
    background.setColorAt(0, Hue(random, 150 + random.Below(80), 120 + random.Below(100)));
    background.setColorAt(1, Hue(random, 150 + random.Below(80), 40 + random.Below(60)));
    painter.fillRect(image.rect(), background);

    // The pattern is chosen after the two background colours have been drawn.
    switch (random.Below(4)) {
        case 0:
            Rings(painter, random, extent);
            break;
        case 1:
            Waves(painter, random, extent);
            break;
        case 2:
            Discs(painter, random, extent);
            break;
        default:
            Stripes(painter, random, extent);
            break;
    }

    // A soft light from one corner gives the flat shapes some depth.
    QRadialGradient light(QPointF(extent * 0.2, extent * 0.15), extent * 0.9);
    light.setColorAt(0, QColor(255, 255, 255, 60));
    light.setColorAt(1, QColor(0, 0, 0, 70));
    painter.fillRect(image.rect(), light);

    // Title and artist on a dark band at the bottom.
    const QRectF band(0, extent * 0.7, extent, extent * 0.3);
    painter.fillRect(band, QColor(0, 0, 0, 110));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setStyleHint(QFont::SansSerif);
    // A 300-pixel cover gets a 33 px title and an 18 px artist; a 90-pixel one gets 10 px and,
    // through the floor, 7 px.
    font.setPixelSize(std::max(9, size / 9));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The title sits in the band's upper 58%, bottom-aligned; the artist in its lower 38%,
    // top-aligned. Both are inset by 5% of the size on each side and elided to fit the width.
    const QRectF titleBox = band.adjusted(extent * 0.05, 0, -extent * 0.05, -band.height() * 0.42);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight,
                                                      static_cast<int>(titleBox.width())));
    font.setBold(false);
    font.setPixelSize(std::max(7, size / 16));
    painter.setFont(font);
    painter.setPen(QColor(230, 230, 230));
    const QRectF artistBox = band.adjusted(extent * 0.05, band.height() * 0.62, -extent * 0.05, 0);
    painter.drawText(artistBox, Qt::AlignLeft | Qt::AlignTop,
                     painter.fontMetrics().elidedText(artist, Qt::ElideRight,
                                                      static_cast<int>(artistBox.width())));
    // Painting is ended before the image is returned.
    painter.end();
    return image;
}

}  // namespace lumora::station
