#include "lyrics/X11StripHints.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace lumora {

namespace {

// _NET_WM_STATE's action "add" in a client message, and the source "an application".
constexpr uint32_t kStateAdd = 1;
constexpr uint32_t kSourceApplication = 1;

// The atoms of `window`'s _NET_WM_STATE property; empty when it has none.
std::vector<xcb_atom_t> StateAtoms(xcb_connection_t* connection, xcb_window_t window) {
    std::vector<xcb_atom_t> atoms;
    const auto cookie =
        xcb_get_property(connection, 0, window, X11Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

// Adds the skip states to the property of an unmapped window, where missing. The window
// manager reads the property when the window is mapped; Qt keeps what is there and adds its own.
void AddSkipStates(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<xcb_atom_t> held = StateAtoms(connection, window);
    std::vector<xcb_atom_t> missing;
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t atom = X11Atom(name);
        if (std::find(held.begin(), held.end(), atom) == held.end()) missing.push_back(atom);
    }
    if (missing.empty()) return;
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, X11Atom("_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(missing.size()), missing.data());
}

// Puts KDE's on-screen-display type first in the window's _NET_WM_WINDOW_TYPE list, keeping
// Qt's types (utility, ...) after it. KWin hides utility windows whose application is not the
// active one (its "hide utility windows for inactive applications", on by default), and Qt
// makes every Qt::Tool window a utility window and a transient of the program's other windows:
// so KDE would hide the strip whenever another program is active. An on-screen display KWin
// keeps shown, above others, out of task bars and without focus. Window managers take the first
// type of the list they know, so the others (openbox, ...) still see a utility window. Qt writes
// its own list again when the window's flags change, so this is done before every mapping. Only
// while the window stays on top: KWin keeps an on-screen display above every other window.
void PreferOnScreenDisplayType(xcb_connection_t* connection, const QWidget* strip,
                               xcb_window_t window) {
    if (!(strip->windowFlags() & Qt::WindowStaysOnTopHint)) return;
    const xcb_atom_t property = X11Atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t display = X11Atom("_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY");
    if (property == XCB_ATOM_NONE || display == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> types{display};
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 32);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        if (count > 0 && data[0] == display) {
            std::free(reply);
            return;
        }
        for (int i = 0; i < count; ++i)
            if (data[i] != display) types.push_back(data[i]);
    }
    std::free(reply);
    // Every window manager must find a type of the common set in the list.
    const xcb_atom_t utility = X11Atom("_NET_WM_WINDOW_TYPE_UTILITY");
    if (types.size() == 1) types.push_back(utility);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(types.size()), types.data());
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return root;
}

// ICCCM WM_STATE values: the window manager manages the window, shown or iconified.
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

// The window manager still manages `window` as mapped: it has not yet taken in that the program
// hid it (WM_STATE still says normal or iconic). Mapped again in that moment, the window is
// dropped by the window manager as it finishes the hiding (openbox does) and stays unmapped.
bool WithdrawalPending(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t wmState = X11Atom("WM_STATE");
    const auto cookie = xcb_get_property(connection, 0, window, wmState, wmState, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool pending = false;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        const uint32_t state = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        pending = state == kNormalState || state == kIconicState;
    }
    std::free(reply);
    return pending;
}

// Dynamic property on the strip's window: the number of further tries of a show that waits for
// the window manager; absent or 0 when no show waits. Hiding the window cancels the wait.
constexpr char kShowTriesProperty[] = "lumoraStripShowTries";
constexpr int kShowTries = 200;  // 10 ms apart: two seconds at the most
constexpr int kShowTryMs = 10;

// Asks the window manager to add up to two states to a mapped window. The property written
// before mapping is not enough: a window manager that drops the states of the unmapped window
// may do so after it was written, when the window is hidden and shown again at once.
void RequestStates(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root,
                   xcb_atom_t first, xcb_atom_t second) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = X11Atom("_NET_WM_STATE");
    event.data.data32[0] = kStateAdd;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = kSourceApplication;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// Asks the window manager for the strip's states.
void RequestStripStates(xcb_connection_t* connection, QWidget* window, xcb_window_t id) {
    const xcb_window_t root = RootOf(connection, id);
    if (root == XCB_WINDOW_NONE) return;
    RequestStates(connection, id, root, X11Atom("_NET_WM_STATE_SKIP_TASKBAR"),
                  X11Atom("_NET_WM_STATE_SKIP_PAGER"));
    if (window->windowFlags() & Qt::WindowStaysOnTopHint)
        RequestStates(connection, id, root, X11Atom("_NET_WM_STATE_ABOVE"), XCB_ATOM_NONE);
}

// A window manager that handles an earlier unmap late (openbox under load) clears the states
// after the strip was mapped again, and ignores requests for a window it does not yet manage.
// So for a while after each show the states are checked, and asked for again where missing.
constexpr int kConfirmTries = 20;
constexpr int kConfirmMs = 250;

void ConfirmStates(const QPointer<QWidget>& window, int left) {
    if (!window || !window->isVisible()) return;
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::vector<xcb_atom_t> held = StateAtoms(connection, id);
    const auto holds = [&held](const char* name) {
        return std::find(held.begin(), held.end(), X11Atom(name)) != held.end();
    };
    const bool above =
        !(window->windowFlags() & Qt::WindowStaysOnTopHint) || holds("_NET_WM_STATE_ABOVE");
    if (!holds("_NET_WM_STATE_SKIP_TASKBAR") || !holds("_NET_WM_STATE_SKIP_PAGER") || !above) {
        RequestStripStates(connection, window, id);
        xcb_flush(connection);
    }
    if (left > 1) {
        QTimer::singleShot(kConfirmMs, window, [window, left] { ConfirmStates(window, left - 1); });
    }
}

void MapWithStates(xcb_connection_t* connection, QWidget* window, xcb_window_t id) {
    AddSkipStates(connection, id);
    PreferOnScreenDisplayType(connection, window, id);
    window->show();
    RequestStripStates(connection, window, id);
    xcb_flush(connection);
    const QPointer<QWidget> strip(window);
    QTimer::singleShot(kConfirmMs, window, [strip] { ConfirmStates(strip, kConfirmTries); });
}

// One more try of a show that waits for the window manager.
void RetryShow(const QPointer<QWidget>& window) {
    if (!window) return;
    const int tries = window->property(kShowTriesProperty).toInt();
    if (tries <= 0 || window->isVisible()) return;  // hidden, or shown otherwise, meanwhile
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (tries > 1 && WithdrawalPending(connection, id)) {
        window->setProperty(kShowTriesProperty, tries - 1);
        QTimer::singleShot(kShowTryMs, window, [window] { RetryShow(window); });
        return;
    }
    window->setProperty(kShowTriesProperty, QVariant());
    MapWithStates(connection, window, id);
}

}  // namespace

xcb_connection_t* X11Connection() {
    if (!qApp) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

quint32 X11Atom(const char* name) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return XCB_ATOM_NONE;
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : quint32{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

namespace {

// The first 32-bit value of `window`'s property `name` of type `type`, if it has one.
std::optional<uint32_t> Cardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                 xcb_atom_t type) {
    const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

}  // namespace

bool X11StripBypassesWindowManager() {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return false;
    // A window manager that follows the desktop hints names a window of its own on the root
    // window while it runs.
    const std::optional<uint32_t> check =
        Cardinal(connection, screen->root, X11Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (!check || *check == XCB_WINDOW_NONE) return false;
    const auto cookie = xcb_get_property(connection, 0, screen->root, X11Atom("_NET_SUPPORTED"),
                                         XCB_ATOM_ATOM, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool above = false;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const auto* end = atoms + xcb_get_property_value_length(reply) / 4;
        above = std::find(atoms, end, X11Atom("_NET_WM_STATE_ABOVE")) != end;
    }
    std::free(reply);
    return !above;
}

void SetX11StripHints(QWidget* window, const QByteArray& className) {
    xcb_connection_t* connection = X11Connection();
    if (!window || !connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());

    // Two zero-terminated strings: instance name, class name.
    const QByteArray value = className + '\0' + className + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, static_cast<uint32_t>(value.size()), value.constData());
    AddSkipStates(connection, id);
    PreferOnScreenDisplayType(connection, window, id);
    xcb_flush(connection);
}

void SetX11StripType(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!window || !connection || !window->windowHandle()) return;
    PreferOnScreenDisplayType(connection, window, static_cast<xcb_window_t>(window->winId()));
    xcb_flush(connection);
}

void ShowX11Strip(QWidget* window) {
    if (!window) return;
    window->setProperty(kShowTriesProperty, QVariant());
    if (window->isVisible()) return;
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window->isWindow()) {
        window->show();
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (WithdrawalPending(connection, id)) {
        // Shown once the window manager has let go of it; the last try shows it regardless.
        window->setProperty(kShowTriesProperty, kShowTries);
        const QPointer<QWidget> strip(window);
        QTimer::singleShot(kShowTryMs, window, [strip] { RetryShow(strip); });
        return;
    }
    MapWithStates(connection, window, id);
}

void HideX11Strip(QWidget* window) {
    if (!window) return;
    window->setProperty(kShowTriesProperty, QVariant());
    window->hide();
}

}  // namespace lumora
