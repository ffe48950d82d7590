/*
 * Draws the SVG asset loaded at construction stretched over the whole button rectangle; an asset
 * that failed to load leaves the button blank with a 20×20 size hint. The press offset, the
 * disabled fade and the hover veil all work on the same drawing.
 */
#include "ui/PictureButton.h"

#include <QPainter>
#include <QSvgRenderer>

#include "ui/Assets.h"

namespace lumora {

PictureButton::PictureButton(const QString& asset, bool handCursor, QWidget* parent)
    : QAbstractButton(parent), asset_(asset), renderer_(new QSvgRenderer(AssetPath(asset), this)) {
    setAttribute(Qt::WA_Hover);  // repaint on enter and leave
    setFocusPolicy(Qt::NoFocus);
    if (handCursor) setCursor(Qt::PointingHandCursor);
}

bool PictureButton::HasPicture() const {
    return renderer_->isValid();
}

QSize PictureButton::sizeHint() const {
    return renderer_->isValid() ? renderer_->defaultSize() : QSize(20, 20);
}

void PictureButton::paintEvent(QPaintEvent*) {
    if (!renderer_->isValid()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF area(rect());
    // The one-pixel shift right and down happens only while held down.
    if (isDown()) area.translate(1, 1);
    if (!isEnabled()) painter.setOpacity(0.35);
    renderer_->render(&painter, area);
    if (isEnabled() && underMouse() && !isDown()) {
        // A light veil over the drawn pixels only.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        // SourceAtop keeps the alpha already painted, so transparent parts of the SVG stay clear;
        // alpha 70 of 255 lays about 27% white over the drawn pixels.
        painter.fillRect(area, QColor(255, 255, 255, 70));
    }
}

}  // namespace lumora
