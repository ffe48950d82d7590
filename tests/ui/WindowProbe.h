#pragma once
// Reaching the main window's controls the way a user does: by name, and by clicking at a point of
// the window, where whatever lies on top there receives the press.

#include <QTest>
#include <QWidget>

namespace lumora::test {

// The control named `name` anywhere in `window`, or null.
inline QWidget* Control(QWidget& window, const QString& name) {
    return window.findChild<QWidget*>(name);
}

// The centre of `control` in window coordinates.
inline QPoint CentreInWindow(QWidget& window, QWidget& control) {
    return control.mapTo(&window, control.rect().center());
}

// Clicks (press and release) `button` at `point` of the window; returns the widget hit.
inline QWidget* ClickAt(QWidget& window, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = window.childAt(point);
    if (!target) target = &window;
    QTest::mouseClick(target, button, {}, target->mapFrom(&window, point));
    return target;
}

}  // namespace lumora::test
