#pragma once
// Reading the strip's picture in tests: straight (not premultiplied) ARGB pixels, colour
// distances and the box the drawn pixels cover.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>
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

// Whether the picture shows `strip` over white at `where` (device pixels): the strip's opaque
// pixels in their colour, its clear ones white. `wrong` counts the pixels that are not. A
// compositor that scales the strip's buffer by `factor` (output scale over buffer scale) blends
// neighbouring pixels: then only pixels amid opaque or amid clear ones are checked, a little
// more loosely.
inline bool ShowsOverWhite(const QImage& screen, const QImage& strip, QPoint where, int& wrong,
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

}  // namespace lumora::test
