#include "lyrics/StripProcedure.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "lyrics/X11StripShape.h"

namespace lumora {

StripProcedure::StripProcedure(QWidget* window)
    : QObject(window), window(window), shape(new X11StripShape(window)) {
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
    // The picture on show already (the tick's unchanged line): sending it again would cost the
    // display server a whole-strip upload and a new shape at every tick.
    if (!picture.isNull() && picture.cacheKey() == presented.cacheKey()) return;
    presented = picture;
    shape->Apply(picture);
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
            // On X11 the strip follows the pointer itself: openbox, asked by Qt to move it
            // (_NET_WM_MOVERESIZE), starts no move, while every window manager honours the
            // program's own moves of the strip.
            QWindow* handle = window->isWindow() ? window->windowHandle() : nullptr;
            if (handle && QGuiApplication::platformName() != QLatin1String("xcb") &&
                handle->startSystemMove()) {
                break;
            }
            drag = Drag{mouse->globalPosition().toPoint(), window->pos()};
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!drag || !(mouse->buttons() & Qt::LeftButton)) break;
            // From where the press began, so that no step is lost while the window manager is
            // still placing the last one.
            window->move(drag->window + (mouse->globalPosition().toPoint() - drag->pointer));
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) drag.reset();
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
