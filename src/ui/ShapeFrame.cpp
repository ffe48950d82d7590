/*
 * Paints a one-colour rectangle with an optional outline, repainting whenever either colour
 * changes, and keeps every mouse press on itself.
 */
#include "ui/ShapeFrame.h"

#include <QMouseEvent>
#include <QPainter>

namespace lumora {

ShapeFrame::ShapeFrame(QWidget* parent) : QWidget(parent) {}

void ShapeFrame::SetFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void ShapeFrame::SetBorder(const QColor& border) {
    border_ = border;
    update();
}

void ShapeFrame::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) emit leftPressed();
}

void ShapeFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    // Skipped when there is no border colour or the frame has no area.
    if (border_.isValid() && width() > 0 && height() > 0) {
        painter.setPen(border_);
        // A 1-pixel pen draws one pixel past the right and bottom of the rectangle, so the
        // rectangle is shrunk to keep the outline inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace lumora
