#pragma once
// Runs the program on the X11 platform (xcb; XWayland on Wayland desktops): window positions,
// edge docking and the global hot key need it. The choice is made in the arguments handed to
// QApplication, before the application object exists; no environment variable is read.

#include <QByteArray>
#include <QPoint>
#include <optional>
#include <vector>

namespace lumora {

// The Qt platform plugin the program runs on.
inline constexpr const char* kWindowPlatform = "xcb";

// The argument vector for QApplication: the program name, then "-platform xcb". The program's
// own option is read before (ui/CommandLine.h); everything on the command line is dropped. The
// object owns the strings and must outlive the QApplication built from argc() and argv().
class X11Arguments {
public:
    X11Arguments(int argc, char** argv);
    X11Arguments(const X11Arguments&) = delete;
    X11Arguments& operator=(const X11Arguments&) = delete;

    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;  // into storage_, then a terminating null
    int argc_ = 0;
};

// Whether the X server the program runs on is XWayland (its screens are named XWAYLAND...): a
// Wayland desktop's compositor, not the X server, decides where windows go and where the pointer
// is. False on another platform or without the X connection. After the QGuiApplication exists.
bool OnXWayland();

// Where the X server has the top-left corner of the X window `window` on its root window: asked
// by a round trip, for Qt keeps the place last asked for where a window manager answers a
// refused move with the place the window already had. None without the X connection.
std::optional<QPoint> XWindowPosition(unsigned long window);

}  // namespace lumora
