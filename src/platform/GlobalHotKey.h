#pragma once
// A system-wide hot key: a key pressed while any program has the keyboard focus is reported
// here with the id of its registration. The X11 build grabs the key on the root window of every
// screen through the application's own xcb connection, so it needs a QGuiApplication on the
// xcb platform; on any other platform every registration fails with id 0 and the program runs
// on without the key. UI thread only.

#include <QObject>
#include <memory>

namespace lumora {

class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject* parent = nullptr);
    // Releases every registration still held.
    ~GlobalHotKey() override;

    // Registers `key` pressed with exactly `modifiers` (Shift, Control, Alt, Meta; none by
    // default), whatever the state of Num Lock and Caps Lock. Keys: Home, End, Insert, Delete,
    // Page Up, Page Down, Pause, F1 to F12, letters and digits. Returns the registration's id,
    // 1 and up, never reused; 0 when the key is taken by another program or already registered
    // here, is not on the keyboard, or there is no X11 display.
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
