/*
 * Sets the WM_CLASS property of a widget's native X11 window on Qt's own xcb connection, replacing
 * any value, and flushes so the server has it at once.
 */
#include "lyrics/X11WindowClass.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>

namespace lumora {

void SetX11WindowClass(QWidget* window, const QByteArray& name) {
    if (!window || !qApp) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // Off X11 it returns here, before winId() would create a native window.
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    // Two zero-terminated strings: instance name, class name.
    const QByteArray value = name + '\0' + name + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()), value.constData());
    xcb_flush(connection);
}

}  // namespace lumora
