#include "ui/PanelCutOut.h"

#include <QEvent>
#include <QRegion>
#include <QWidget>

namespace lumora {

PanelCutOut::PanelCutOut(QWidget& panel, QList<QWidget*> above, QList<QWidget*> beneath,
                         QList<QWidget*> kept)
    : QObject(&panel),
      panel_(panel),
      above_(std::move(above)),
      beneath_(std::move(beneath)),
      kept_(std::move(kept)) {
    panel_.installEventFilter(this);
    for (const QList<QWidget*>* controls : {&above_, &beneath_, &kept_})
        for (QWidget* control : *controls)
            control->installEventFilter(this);
    Update();
}

bool PanelCutOut::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) Update();
    return false;
}

void PanelCutOut::Update() {
    QWidget* window = panel_.window();
    const QRect whole = panel_.rect();
    // A control's place in the panel's coordinates, wherever it sits in the window.
    const auto place = [&](const QWidget* control) {
        const QPoint at = panel_.mapFrom(window, control->mapTo(window, QPoint()));
        return QRect(at, control->size()) & whole;
    };
    QRegion shape(whole);
    for (const QWidget* control : beneath_)
        shape -= place(control);
    for (const QWidget* control : above_)
        shape -= place(control);
    // Added back last: where a control of the panel and one named above overlap, the panel's
    // own control is the one seen and clicked.
    for (const QWidget* control : kept_)
        shape += place(control);
    if (shape == QRegion(whole))
        panel_.clearMask();
    else
        panel_.setMask(shape);
}

}  // namespace lumora
