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
    explicit GlyphMask(const QPainterPath& path);

    // Fills the path, moved by `offset`, with `brush` (in the painter's coordinates) on
    // `painter`, which must draw in the path's coordinates; the painter's clip applies.
    void Paint(QPainter& painter, const QBrush& brush, QPoint offset = {}) const;

private:
    QRect area;  // whole pixels covering the path
    QImage coverage;
};

}  // namespace lumora
