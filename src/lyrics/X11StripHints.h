#pragma once
// What the desktop strip tells an X11 desktop about its window beyond Qt's own hints: a class
// name of its own (Qt gives every window the program's class) by which desktop tools match the
// strip, and no entry in task bars or pagers.

#include <QByteArray>
#include <QtGlobal>

class QWidget;

namespace lumora {

// Sets WM_CLASS (instance and class both `className`) and adds _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER on `window`'s native window, creating that window if needed. Call
// before the window is first shown. Does nothing on platforms other than X11.
void SetX11StripHints(QWidget* window, const QByteArray& className);

// The X11 atom named `name` on the application's connection; 0 off X11.
quint32 X11Atom(const char* name);

}  // namespace lumora
