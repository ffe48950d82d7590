#pragma once
// An information box with one OK button that belongs to a window: it stays above that window and
// has no task-bar entry of its own. While it is up, the window takes no clicks or keys, as under a
// modal box, but a close of the window (its close button, the window manager, the end of the
// session) still reaches it: a modal box would make the toolkit drop that close. UI thread.

#include <QString>

class QWidget;

namespace lumora {

// Shows the box over `owner` and returns once it is closed, or once `owner` is closed (the box
// then goes with it). Events run meanwhile.
void ShowOwnedMessage(QWidget& owner, const QString& title, const QString& text);

}  // namespace lumora
