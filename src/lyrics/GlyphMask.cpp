#include "lyrics/GlyphMask.h"

#include <QPainter>

namespace lumora {

GlyphMask::GlyphMask(const QPainterPath& path, const QRect& bounds)
    : area(path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & bounds) {
    if (path.isEmpty() || area.isEmpty()) return;
    coverage = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (coverage.isNull()) return;
    coverage.fill(Qt::transparent);
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    // A whole-pixel shift keeps the path's sub-pixel placement, so the coverage is exact.
    painter.translate(-area.topLeft());
    painter.fillPath(path, Qt::white);
}

void GlyphMask::Paint(QPainter& painter, const QBrush& brush, QPoint offset) const {
    if (coverage.isNull()) return;
    const QRect target = area.translated(offset);
    QImage layer(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&layer);
    tint.setCompositionMode(QPainter::CompositionMode_Source);
    tint.translate(-target.topLeft());
    tint.fillRect(target, brush);
    tint.resetTransform();
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, coverage);
    tint.end();
    painter.drawImage(target.topLeft(), layer);
}

}  // namespace lumora
