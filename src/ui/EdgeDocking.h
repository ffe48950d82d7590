#pragma once
// The edge docking step of the main window, run by the timer 时钟1 while the window is visible:
// a window pushed against the top, left or right screen edge slides out of sight leaving a strip
// of 3 pixels, and comes back when the pointer touches that strip. Pure: the caller reads the
// window, screen and pointer, and applies the move.

#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

namespace lumora {

// What one docking step decided.
struct DockingMove {
    // The window's new top-left (outer frame, screen pixels); none when it stays where it is.
    std::optional<QPoint> position;
    // The checks that acted, by number (1 to 8), in the order they ran.
    QList<int> checks;
};

// The eight docking checks in their order. `left`, `top`, `width`, `height`: the window's outer
// frame; `screenWidth`, `screenHeight`: the primary screen; `pointerX`, `pointerY`: the mouse
// pointer; all in screen pixels. Each check sees the position that the checks before it left.
DockingMove EdgeDockingStep(int left, int top, int width, int height, int screenWidth,
                            int screenHeight, int pointerX, int pointerY);

// Where a window asked to come forward goes: the nearest top-left (outer frame, screen pixels) at
// which it is wholly on the screen and a pixel clear of the top, left and right edges, so no
// docking step hides it again while the pointer is elsewhere. A window there already stays put.
QPoint InSightPosition(int left, int top, int width, int height, int screenWidth, int screenHeight);

// What a window slid out of sight to `frame` (outer frame, screen pixels) leaves on a screen of
// `screenWidth` x `screenHeight`: the strip of 3 pixels along the edge it hides at. Where the
// window manager keeps windows on the screen, the docked window shrinks to this part instead of
// moving. Empty when no part of the frame is on the screen.
QRect PartInSight(const QRect& frame, int screenWidth, int screenHeight);

// A pointer position the docking steps read as away from the window `frame` and from the strip
// that brings it back: below the window, between the left and right strips. For an X server that
// knows the pointer only while it is over one of its own windows (XWayland: over a native window
// of the desktop, the X pointer stays where it last was), the pointer being off this window is all
// that is known.
QPoint PointerAway(const QRect& frame, int screenWidth, int screenHeight);

}  // namespace lumora
