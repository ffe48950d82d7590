#include "ui/SliderBar.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace lumora {

SliderBar::SliderBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(1, 100);
    setPageStep(5);
    setSingleStep(1);
    setValue(100);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);  // opaque over the labels it is shown on
    connect(this, &QSlider::valueChanged, this, &SliderBar::positionChanged);
}

void SliderBar::mousePressEvent(QMouseEvent* event) {
    QSlider::mousePressEvent(event);
    event->accept();  // a press on the bar never reaches the frame beneath
}

void SliderBar::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit leftReleased();
}

void SliderBar::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta != 0) emit wheelTurned(delta);
}

}  // namespace lumora
