#pragma once
// The form's slider bar (the volume): horizontal, range 1 to 100, position 100, page step 5,
// line step 1. Reports every position change (drag, click, keys, or a position set in code), the
// release of the left button, and wheel turns. A wheel turn does not move the slider by itself:
// its handler decides the step and sets the position.

#include <QSlider>

namespace lumora {

class SliderBar : public QSlider {
    Q_OBJECT
public:
    explicit SliderBar(QWidget* parent = nullptr);

    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }  // kept within the range

signals:
    void positionChanged(int position);
    void leftReleased();
    // The wheel distance as reported by the mouse: 120 per notch, forward positive.
    void wheelTurned(int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace lumora
