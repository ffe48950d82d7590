#include "lyrics/StripProcedure.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace lumora {

StripProcedure::StripProcedure(QWidget* window) : QObject(window), window(window) {
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &StripProcedure::SessionEnding);
}

StripProcedure* StripProcedure::Install(QWidget* window) {
    if (!window) return nullptr;
    if (StripProcedure* existing = Of(window)) return existing;
    auto* procedure = new StripProcedure(window);
    window->setProperty(kPrevWndProcProperty, QVariant::fromValue<QObject*>(procedure));
    return procedure;
}

StripProcedure* StripProcedure::Of(const QWidget* window) {
    if (!window) return nullptr;
    const QVariant value = window->property(kPrevWndProcProperty);
    return dynamic_cast<StripProcedure*>(value.value<QObject*>());
}

void StripProcedure::Present(const QImage& picture) {
    presented = picture;
    window->update();
}

void StripProcedure::SessionEnding() {
    window->setProperty(kNoCloseProperty, 0);
}

bool StripProcedure::Property(const char* name) const {
    return window->property(name).toInt() != 0;
}

bool StripProcedure::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window) return false;
    switch (event->type()) {
        case QEvent::Paint: {
            // The window shows exactly the presented pixels, alpha included.
            QPainter painter(window);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, presented);
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !Property(kHitMoveProperty)) break;
            QWindow* handle = window->isWindow() ? window->windowHandle() : nullptr;
            if (handle && handle->startSystemMove()) break;
            dragFrom = mouse->globalPosition().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!dragFrom || !(mouse->buttons() & Qt::LeftButton)) break;
            const QPoint at = mouse->globalPosition().toPoint();
            window->move(window->pos() + (at - *dragFrom));
            dragFrom = at;
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) dragFrom.reset();
            break;
        case QEvent::Close:
            if (Property(kNoCloseProperty) && !qApp->isSavingSession()) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
    }
    // Everything else, and the presses after the drag has begun, goes on to the window.
    return false;
}

void QueryEndSession() {
    for (QWidget* widget : QApplication::allWidgets())
        if (StripProcedure* procedure = StripProcedure::Of(widget)) procedure->SessionEnding();
}

}  // namespace lumora
