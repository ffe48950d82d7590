/*
 * A clickable swatch that keeps a 24-bit colour reference, asks the colour dialog for a new one on
 * each click and repaints after each change.
 */
#include "ui/ColourPicker.h"

#include <QColorDialog>
#include <QPainter>

#include "ui/ColourReference.h"

namespace lumora {

ColourPicker::ColourPicker(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { Choose(); });
}

void ColourPicker::SetColour(int reference) {
    // Drops the top byte: 0xFF336699 is stored as 0x336699.
    colour_ = reference & 0xFFFFFF;
    update();
}

bool ColourPicker::Choose() {
    const QColor chosen = QColorDialog::getColor(ColourFromReference(colour_), this);
    // Cancelling the dialog yields an invalid colour; the value stays unchanged.
    if (!chosen.isValid()) return false;
    SetColour(ReferenceFromColour(chosen));
    emit colourChosen(colour_);
    return true;
}

void ColourPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shrunk by one on the right and bottom so the one-pixel outline drawn on it stays inside the
    // widget.
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(isDown() || underMouse() ? QColor(0x1A, 0xD5, 0x98) : QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(outer);
    painter.fillRect(outer.adjusted(2, 2, -1, -1), ColourFromReference(colour_));
}

}  // namespace lumora
