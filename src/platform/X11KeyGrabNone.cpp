// Builds without xcb: no system-wide keys, every registration fails and the program runs on.
#include "platform/X11KeyGrab.h"

namespace lumora {

struct X11KeyGrab::Impl {};

X11KeyGrab::X11KeyGrab(QObject* parent) : QObject(parent) {}

X11KeyGrab::~X11KeyGrab() = default;

int X11KeyGrab::Register(Qt::Key, Qt::KeyboardModifiers) {
    return 0;
}

bool X11KeyGrab::Unregister(int) {
    return false;
}

}  // namespace lumora
