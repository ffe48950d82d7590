#pragma once
// A key grabbed on the X server: a key pressed while any X11 program has the keyboard focus is
// reported here with the id of its registration. The key is grabbed on the root window of every
// screen through the application's own xcb connection, so it needs a QGuiApplication on the
// xcb platform; on any other platform, and in builds without xcb, every registration fails with
// id 0. Under XWayland the X server sees keys only while an X11 window has the focus. UI thread
// only.

#include <QObject>
#include <memory>

namespace lumora {

class X11KeyGrab : public QObject {
    Q_OBJECT
public:
    explicit X11KeyGrab(QObject* parent = nullptr);
    // Releases every grab still held.
    ~X11KeyGrab() override;

    // Grabs `key` pressed with exactly `modifiers` (Shift, Control, Alt, Meta; none by default),
    // whatever the state of Num Lock and Caps Lock. Keys: Home, End, Insert, Delete, Page Up,
    // Page Down, Pause, F1 to F12, letters and digits. Returns the registration's id, 1 and up,
    // never reused; 0 when the key is taken by another program or already registered here, is
    // not on the keyboard, or there is no X11 display.
    int Register(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Releases registration `id`; false when no registration with that id is held.
    bool Unregister(int id);

signals:
    // The key of registration `id` was pressed; repeated while it is held down.
    void Pressed(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora
