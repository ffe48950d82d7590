#pragma once
// The coverage of a filled path, rasterised once (anti-aliased) and then painted in any brush
// and at any whole-pixel offset for the cost of an image blend: the same pixels as filling the
// path with that brush each time.
//
// On a scaled screen the painter's device has more pixels than the path has units (its device
// pixel ratio); the coverage is then rasterised at the device's resolution, so the letters stay
// as sharp as if they had been filled directly.

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPoint>

class QPainter;

namespace lumora {

class GlyphMask {
public:
    // The coverage of `path` within `bounds` (the part of the device that painting may reach,
    // offsets included, in the path's units); nothing outside it is ever rasterised or stored.
    // `ratio` is the device pixel ratio of the devices it is painted on.
    GlyphMask(const QPainterPath& path, const QRect& bounds, qreal ratio = 1);

    // Fills the path, moved by `offset` (in the path's units, rounded to whole device pixels),
    // with `brush` (in the painter's coordinates) on `painter`, which must draw in the path's
    // coordinates on a device of the mask's ratio; the painter's clip applies.
    void Paint(QPainter& painter, const QBrush& brush, QPoint offset = {}) const;

private:
    qreal ratio;
    QRect area;  // whole device pixels covering the path
    QImage coverage;
};

}  // namespace lumora
