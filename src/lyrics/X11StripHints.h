#pragma once
// What the desktop strip tells an X11 desktop about its window beyond Qt's own hints: a class
// name of its own (Qt gives every window the program's class) by which desktop tools match the
// strip, and no entry in task bars or pagers. A window manager may drop a window's states when
// the window is unmapped (openbox does), and Qt writes back only its own (above others), so the
// strip's states are written again before every mapping and asked of the window manager after it.
// For KWin the window is an on-screen display as well as a utility window (see SetX11StripType).

#include <QByteArray>
#include <QtGlobal>

class QWidget;
struct xcb_connection_t;

namespace lumora {

// Whether the strip's window goes around the X11 window manager (override-redirect): when a
// window manager runs that cannot keep a window above others, as it says by leaving
// _NET_WM_STATE_ABOVE out of the root window's _NET_SUPPORTED (weston's window manager for
// XWayland). That one also frames the window with a shadow, puts it where it likes and ignores
// the program's moves, so the strip is placed, moved and stacked by the program and the
// compositor alone there. False off X11, without a window manager, and under any window manager
// that supports the state (openbox, mutter, KWin).
bool X11StripBypassesWindowManager();

// Sets WM_CLASS (instance and class both `className`) and adds _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER on `window`'s native window, creating that window if needed. Call
// before the window is first shown. Does nothing on platforms other than X11.
void SetX11StripHints(QWidget* window, const QByteArray& className);

// While `window` has Qt::WindowStaysOnTopHint, puts KDE's on-screen-display type ahead of the
// types Qt gave the native window, so that KWin does not hide the strip while another program is
// active; other window managers keep seeing a utility window. The show functions do it before
// every mapping; call it after changing the flags of a native window. Off X11 nothing.
void SetX11StripType(QWidget* window);

// Shows `window` with the strip's states: skip taskbar, skip pager and, while the window has
// Qt::WindowStaysOnTopHint, above others. A window already shown is left alone. A window hidden
// a moment ago is shown once the window manager has taken in the hiding (at most two seconds
// later), so that the window manager does not drop it; until then it counts as hidden. Off X11
// a plain show.
void ShowX11Strip(QWidget* window);
// Hides `window`, and a show that waits for the window manager is called off.
void HideX11Strip(QWidget* window);

// The X11 atom named `name` on the application's connection; 0 off X11.
quint32 X11Atom(const char* name);

// The application's connection to the X server (Qt's own); null off X11.
xcb_connection_t* X11Connection();

}  // namespace lumora
