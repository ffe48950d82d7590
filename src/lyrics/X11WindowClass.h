#pragma once
// The X11 class name of one window. Qt gives every window of the program the program's class;
// the desktop strip carries a class of its own, which desktop tools match it by.

#include <QByteArray>

class QWidget;

namespace lumora {

// Sets WM_CLASS (instance and class both `name`) on `window`'s native window, creating that
// window if needed. Does nothing on platforms other than X11.
void SetX11WindowClass(QWidget* window, const QByteArray& name);

}  // namespace lumora
