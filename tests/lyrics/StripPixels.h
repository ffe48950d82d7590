#pragma once
// Reading the strip's picture in tests: straight (not premultiplied) ARGB pixels, colour
// distances and the box the drawn pixels cover.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdlib>

namespace lumora::test {

// The picture as straight ARGB32.
inline QImage Straight(const QImage& picture) {
    return picture.convertToFormat(QImage::Format_ARGB32);
}

// Largest difference of the red, green and blue channels.
inline int ColourDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The smallest rectangle holding every pixel with alpha above `minAlpha`; empty when none.
inline QRect InkBox(const QImage& image, int minAlpha = 0) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > minAlpha) box |= QRect(x, y, 1, 1);
    return box;
}

// A point of `picture` inside `within` whose pixel and the pixels `margin` around it all have
// alpha `alpha`; (-1, -1) when there is none. The whole picture when `within` is empty.
inline QPoint PixelWithin(const QImage& picture, int alpha, int margin, QRect within = {}) {
    if (within.isEmpty()) within = picture.rect();
    for (int y = within.top() + margin; y <= within.bottom() - margin; ++y)
        for (int x = within.left() + margin; x <= within.right() - margin; ++x) {
            bool all = true;
            for (int dy = -margin; all && dy <= margin; ++dy)
                for (int dx = -margin; all && dx <= margin; ++dx)
                    all = qAlpha(picture.pixel(x + dx, y + dy)) == alpha;
            if (all) return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// The colour `t` of the way from `a` to `b`.
inline QRgb Mix(QRgb a, QRgb b, double t) {
    const auto channel = [t](int from, int to) { return int(from + (to - from) * t + 0.5); };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                channel(qBlue(a), qBlue(b)));
}

}  // namespace lumora::test
