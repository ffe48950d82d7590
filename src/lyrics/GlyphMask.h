#pragma once
// The coverage of a filled path, rasterised once (anti-aliased) and then painted in any brush
// and at any whole-pixel offset for the cost of an image blend: the same pixels as filling the
// path with that brush each time.

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPoint>

class QPainter;

namespace lumora {

class GlyphMask {
public:
    // The coverage of `path` within `bounds` (the part of the device that painting may reach,
    // offsets included); nothing outside it is ever rasterised or stored.
    GlyphMask(const QPainterPath& path, const QRect& bounds);

    // Fills the path, moved by `offset`, with `brush` (in the painter's coordinates) on
    // `painter`, which must draw in the path's coordinates; the painter's clip applies.
    void Paint(QPainter& painter, const QBrush& brush, QPoint offset = {}) const;

private:
    QRect area;  // whole pixels covering the path
    QImage coverage;
};

}  // namespace lumora
