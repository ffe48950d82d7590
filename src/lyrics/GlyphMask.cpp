#include "lyrics/GlyphMask.h"

#include <QPainter>
#include <QTransform>

namespace lumora {

namespace {

QRect DeviceRect(const QRect& rect, qreal ratio) {
    return QTransform::fromScale(ratio, ratio).mapRect(QRectF(rect)).toAlignedRect();
}

}  // namespace

GlyphMask::GlyphMask(const QPainterPath& path, const QRect& bounds, qreal ratio)
    : ratio(ratio > 0 ? ratio : 1),
      area(QTransform::fromScale(this->ratio, this->ratio)
               .mapRect(path.boundingRect())
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1) &
           DeviceRect(bounds, this->ratio)) {
    if (path.isEmpty() || area.isEmpty()) return;
    coverage = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (coverage.isNull()) return;
    coverage.fill(Qt::transparent);
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    // A whole-pixel shift keeps the path's sub-pixel placement, so the coverage is exact.
    painter.translate(-area.topLeft());
    painter.scale(this->ratio, this->ratio);
    painter.fillPath(path, Qt::white);
}

void GlyphMask::Paint(QPainter& painter, const QBrush& brush, QPoint offset) const {
    if (coverage.isNull()) return;
    const QRect target = area.translated((QPointF(offset) * ratio).toPoint());
    QImage layer(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&layer);
    tint.setCompositionMode(QPainter::CompositionMode_Source);
    // The brush is given in the path's units; the layer holds device pixels from target's corner.
    tint.translate(-target.topLeft());
    tint.scale(ratio, ratio);
    // A pixel more on each side than the layer: rounding leaves no edge row unfilled.
    tint.fillRect(QRectF(QPointF(target.topLeft()) / ratio, QSizeF(target.size()) / ratio)
                      .adjusted(-1, -1, 1, 1),
                  brush);
    tint.resetTransform();
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, coverage);
    tint.end();
    layer.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(target.topLeft()) / ratio, layer);
}

}  // namespace lumora
