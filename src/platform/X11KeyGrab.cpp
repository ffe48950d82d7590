#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/X11KeyGrab.h"

namespace lumora {

namespace {

// The X keysym that names `key`, or 0 for a key this layer does not offer.
xcb_keysym_t KeysymOf(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Home:
            return XK_Home;
        case Qt::Key_End:
            return XK_End;
        case Qt::Key_Insert:
            return XK_Insert;
        case Qt::Key_Delete:
            return XK_Delete;
        case Qt::Key_PageUp:
            return XK_Page_Up;
        case Qt::Key_PageDown:
            return XK_Page_Down;
        case Qt::Key_Pause:
            return XK_Pause;
        default:
            return 0;
    }
}

uint16_t ModifierMask(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Qt owns the display connection; a program on another platform has none.
xcb_connection_t* ApplicationConnection() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<xcb_window_t> RootWindows(xcb_connection_t* connection) {
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it)) {
        roots.push_back(it.data->root);
    }
    return roots;
}

// The modifier bit that Num Lock sets on this keyboard (Mod2 on most), or 0.
uint16_t NumLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols, XK_Num_Lock);
    if (!numLock) return 0;
    uint16_t mask = 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (reply) {
        const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = map[modifier * perModifier + i];
                for (const xcb_keycode_t* n = numLock; code != 0 && *n != XCB_NO_SYMBOL; ++n) {
                    if (*n == code) mask = static_cast<uint16_t>(1u << modifier);
                }
            }
        }
        free(reply);
    }
    free(numLock);
    return mask;
}

// The first event code of the XKB extension on `connection`, or -1 without it. Qt selects the
// keyboard's XKB events on its own connection; their codes are read here without libxcb-xkb.
int XkbFirstEvent(xcb_connection_t* connection) {
    static constexpr char kName[] = "XKEYBOARD";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, std::strlen(kName), kName), nullptr);
    const int first = reply && reply->present ? reply->first_event : -1;
    free(reply);
    return first;
}

// XKB event kinds (the byte after the response type): a new keyboard or a changed key map.
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;

}  // namespace

struct X11KeyGrab::Impl : QAbstractNativeEventFilter {
    struct Registration {
        int id = 0;
        xcb_keysym_t keysym = 0;
        uint16_t modifiers = 0;
        std::vector<xcb_keycode_t> codes;
        // The modifier states grabbed: `modifiers` with each of Caps Lock and Num Lock on and
        // off, since the server compares the locks like any other modifier.
        std::vector<uint16_t> states;
    };

    X11KeyGrab* owner = nullptr;
    xcb_connection_t* connection = nullptr;  // the one the grabs were made on
    std::vector<xcb_window_t> roots;
    std::vector<Registration> registrations;
    int lastId = 0;
    bool filtering = false;
    int xkbEvent = -1;
    bool regrabPending = false;

    ~Impl() override {
        if (ConnectionAlive()) {
            for (const Registration& registration : registrations)
                Ungrab(registration);
            xcb_flush(connection);
        }
        if (filtering && QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

    // The grabs go with the connection when the application has closed it.
    bool ConnectionAlive() const {
        return connection && connection == ApplicationConnection() &&
               !xcb_connection_has_error(connection);
    }

    void Ungrab(const Registration& registration) {
        for (xcb_window_t root : roots) {
            for (xcb_keycode_t code : registration.codes) {
                for (uint16_t state : registration.states)
                    xcb_ungrab_key(connection, code, root, state);
            }
        }
    }

    // Looks up the registration's key codes and lock states on the keyboard as it is mapped
    // now and grabs them all; false, with nothing grabbed and no codes kept, when the key is
    // not on the keyboard or any grab is refused.
    bool Grab(Registration& registration) {
        registration.codes.clear();
        registration.states.clear();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        if (!symbols) return false;
        const uint16_t numLock = NumLockMask(connection, symbols);
        for (uint16_t lock : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock,
                              uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
            const uint16_t state = registration.modifiers | lock;
            auto& states = registration.states;
            if (std::find(states.begin(), states.end(), state) == states.end())
                states.push_back(state);
        }
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, registration.keysym)) {
            for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
                registration.codes.push_back(*code);
            free(codes);
        }
        xcb_key_symbols_free(symbols);
        if (registration.codes.empty()) return false;

        // Events go to the root window even while one of our own windows has the focus
        // (owner_events 0), so a press is recognised the same way wherever it happens.
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_window_t root : roots) {
            for (xcb_keycode_t code : registration.codes) {
                for (uint16_t state : registration.states) {
                    cookies.push_back(xcb_grab_key_checked(connection, 0, root, state, code,
                                                           XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC));
                }
            }
        }
        // A key another client holds fails with BadAccess; any failure undoes the whole set.
        bool granted = !cookies.empty();
        for (xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                granted = false;
                free(error);
            }
        }
        if (!granted) {
            Ungrab(registration);
            xcb_flush(connection);
            registration.codes.clear();
        }
        return granted;
    }

    // The keyboard's mapping changed (another layout, a keyboard plugged in, xmodmap): the keys
    // may sit on other key codes and Num Lock on another modifier now, so every registration
    // lets go of its old grabs and grabs anew. A key that is gone or taken stays registered
    // without a grab and is tried again at the next change.
    void Regrab() {
        regrabPending = false;
        if (!ConnectionAlive()) return;
        for (Registration& registration : registrations) {
            Ungrab(registration);
            Grab(registration);
        }
        xcb_flush(connection);
    }

    // One change comes as several events; the grabs are renewed once, after them.
    void ScheduleRegrab() {
        if (regrabPending) return;
        regrabPending = true;
        QTimer::singleShot(0, owner, [this] { Regrab(); });
    }

    bool IsMappingChange(const xcb_generic_event_t* event) const {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request !=
                   XCB_MAPPING_POINTER;
        }
        if (xkbEvent < 0 || type != xkbEvent) return false;
        const uint8_t kind = reinterpret_cast<const uint8_t*>(event)[1];
        return kind == kXkbNewKeyboardNotify || kind == kXkbMapNotify;
    }

    int Register(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        const xcb_keysym_t keysym = KeysymOf(key);
        xcb_connection_t* current = ApplicationConnection();
        if (keysym == 0 || !current || xcb_connection_has_error(current)) return 0;
        if (connection != current) {
            connection = current;
            roots = RootWindows(connection);
            xkbEvent = XkbFirstEvent(connection);
        }
        Registration registration;
        registration.keysym = keysym;
        registration.modifiers = ModifierMask(modifiers);
        // The X server lets a client grab a key twice without complaint: refuse it here.
        for (const Registration& held : registrations) {
            if (held.keysym == keysym && held.modifiers == registration.modifiers) return 0;
        }

        if (!Grab(registration)) return 0;
        if (!filtering) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filtering = true;
        }
        registration.id = ++lastId;
        registrations.push_back(std::move(registration));
        return lastId;
    }

    bool Unregister(int id) {
        const auto it = std::find_if(registrations.begin(), registrations.end(),
                                     [id](const Registration& r) { return r.id == id; });
        if (it == registrations.end()) return false;
        if (ConnectionAlive()) {
            Ungrab(*it);
            xcb_flush(connection);
        }
        registrations.erase(it);
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || registrations.empty()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (IsMappingChange(event)) {
            // Qt updates its own keyboard from the same event.
            ScheduleRegrab();
            return false;
        }
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (std::find(roots.begin(), roots.end(), press->event) == roots.end()) return false;
        // Only keyboard modifiers take part; held mouse buttons do not.
        const uint16_t state = press->state & 0xFF;
        std::vector<int> ids;
        for (const Registration& registration : registrations) {
            const auto& states = registration.states;
            if (std::find(states.begin(), states.end(), state) != states.end() &&
                std::find(registration.codes.begin(), registration.codes.end(), press->detail) !=
                    registration.codes.end()) {
                ids.push_back(registration.id);
            }
        }
        // A receiver may unregister or even destroy the hot key object.
        const QPointer<X11KeyGrab> guard(owner);
        for (int id : ids) {
            if (!guard) break;
            emit guard->Pressed(id);
        }
        return !ids.empty();
    }
};

X11KeyGrab::X11KeyGrab(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
}

X11KeyGrab::~X11KeyGrab() = default;

int X11KeyGrab::Register(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    return impl_->Register(key, modifiers);
}

bool X11KeyGrab::Unregister(int id) {
    return impl_->Unregister(id);
}

}  // namespace lumora
