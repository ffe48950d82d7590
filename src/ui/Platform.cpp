/*
 * Builds the argument vector that puts QApplication on xcb, and asks the X server two things over
 * Qt's own xcb connection: whether it is XWayland, and where a window sits on the root. Each xcb
 * reply is allocated by xcb and released with std::free.
 */
#include "ui/Platform.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

namespace lumora {

X11Arguments::X11Arguments(int argc, char** argv) {
    // Falls back to the fixed program name when no argv[0] is given.
    const QByteArray program = (argc > 0 && argv && argv[0]) ? QByteArray(argv[0]) : "lumora";
    storage_ = {program, "-platform", kWindowPlatform};
    // Pointers are taken only after storage_ is complete; storage_ is not resized afterwards, so
    // they stay valid.
    for (QByteArray& argument : storage_)
        pointers_.push_back(argument.data());
    // argc counts the three arguments; the null pushed after it is the terminator argv[argc] that
    // QApplication expects.
    argc_ = static_cast<int>(pointers_.size());
    pointers_.push_back(nullptr);
}

bool OnXWayland() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    // XWayland names its RandR outputs XWAYLAND0, XWAYLAND1 ... (Qt's screen names); from
    // version 23.1 on it also offers an extension of that name.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->name().startsWith(QLatin1String("XWAYLAND"))) return true;
    static constexpr char kName[] = "XWAYLAND";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
    const bool present = reply != nullptr && reply->present != 0;
    std::free(reply);
    return present;
}

std::optional<QPoint> XWindowPosition(unsigned long window) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return std::nullopt;
    // The root of the first screen in the connection setup is used.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window), root, 0, 0),
        nullptr);
    // A failed request gives no reply, since no error pointer is passed.
    if (reply == nullptr) return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    std::free(reply);
    return position;
}

}  // namespace lumora
