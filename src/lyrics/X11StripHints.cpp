#include "lyrics/X11StripHints.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace lumora {

namespace {

xcb_connection_t* Connection() {
    if (!qApp) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

quint32 X11Atom(const char* name) {
    xcb_connection_t* connection = Connection();
    if (!connection) return XCB_ATOM_NONE;
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : quint32{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

void SetX11StripHints(QWidget* window, const QByteArray& className) {
    xcb_connection_t* connection = Connection();
    if (!window || !connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());

    // Two zero-terminated strings: instance name, class name.
    const QByteArray value = className + '\0' + className + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, static_cast<uint32_t>(value.size()), value.constData());

    // On a window not yet mapped the state is a plain property; Qt adds its own states (above
    // others) to it when it shows the window, and the window manager reads it at mapping.
    const xcb_atom_t skip[] = {X11Atom("_NET_WM_STATE_SKIP_TASKBAR"),
                               X11Atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, X11Atom("_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, skip);
    xcb_flush(connection);
}

}  // namespace lumora
