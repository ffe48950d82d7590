// Builds without xcb: no system-wide keys, every registration fails and the program runs on.
#include "platform/GlobalHotKey.h"

namespace lumora {

struct GlobalHotKey::Impl {};

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {}

GlobalHotKey::~GlobalHotKey() = default;

int GlobalHotKey::Register(Qt::Key, Qt::KeyboardModifiers) {
    return 0;
}

bool GlobalHotKey::Unregister(int) {
    return false;
}

}  // namespace lumora
