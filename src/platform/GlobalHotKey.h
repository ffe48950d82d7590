#pragma once
// A system-wide hot key: a key pressed while any program has the keyboard focus is reported
// here with the id of its registration.
//
// On X11 the key is grabbed on the X server (X11KeyGrab). In a Wayland session (WAYLAND_DISPLAY
// set, or XDG_SESSION_TYPE=wayland) no client can grab keys: there the keys are bound through
// the desktop portal's GlobalShortcuts interface on the session bus (PortalShortcuts), and the
// desktop lists them in its shortcut settings, where the user may change them. The portal needs
// the program's application id (the desktop entry's name, org.lumora.lumora). Where the session
// bus has no portal offering that interface, or the portal refuses, binds none of the keys, or
// leaves the bus, the X11 grab stands in (under XWayland it sees the key while an X11 window
// has the focus) and the reason is said once on stderr; the program runs on either way.
// UI thread only.

#include <QObject>
#include <QString>
#include <memory>

namespace lumora {

class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject* parent = nullptr);
    // Releases every registration still held (and closes the portal's session).
    ~GlobalHotKey() override;

    // Registers `key` pressed with exactly `modifiers` (Shift, Control, Alt, Meta; none by
    // default), whatever the state of Num Lock and Caps Lock. Keys: Home, End, Insert, Delete,
    // Page Up, Page Down, Pause, F1 to F12, letters and digits. `description` says what the key
    // does in the desktop's shortcut settings (portal only). Returns the registration's id, 1
    // and up, never reused; 0 when the key is not one of those or is already registered here,
    // and on X11 also when the key is taken by another program, is not on the keyboard, or
    // there is no X11 display. Through the portal the id is returned at once and the key is
    // bound a moment later (one new session for all the keys registered then, the session
    // before closed).
    int Register(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString& description = QString());
    // Releases registration `id`; false when no registration with that id is held.
    bool Unregister(int id);

    // Whether this process takes the portal's way (a Wayland session).
    static bool WaylandSession();

signals:
    // The key of registration `id` was pressed; repeated while it is held down on X11.
    void Pressed(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `key` with `modifiers` as the desktop portal's shortcut triggers write it: the modifiers CTRL,
// ALT, SHIFT and LOGO, then the key's XKB keysym name (Home, F9, Page_Up, l), joined by '+'
// ("CTRL+ALT+l"). Empty for a key the hot key does not offer. The portal's shortcut ids are
// these strings too, so a key the user changed in the desktop's settings is found again at the
// next start, and --hot-key=KEY makes a shortcut of its own.
QString PortalTrigger(Qt::Key key, Qt::KeyboardModifiers modifiers);

}  // namespace lumora
