#pragma once
// Asking the X server in tests of the strip on X11.

#include <xcb/xcb.h>

#include <QWidget>
#include <cstdlib>

#include "lyrics/X11StripHints.h"

namespace lumora::test {

// Whether the selection named `selection` (a compositing manager's _NET_WM_CM_S0, a window
// manager's WM_S0) has an owner now.
inline bool SelectionOwned(const char* selection) {
    xcb_connection_t* connection = X11Connection();
    const auto cookie = xcb_get_selection_owner(connection, X11Atom(selection));
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// The window is mapped and its ancestors too (a window manager's frame), as the X server has it
// now.
inline bool Viewable(const QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    const auto cookie =
        xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window->winId()));
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, cookie, nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

}  // namespace lumora::test
