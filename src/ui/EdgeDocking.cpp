#include "ui/EdgeDocking.h"

#include <algorithm>

namespace lumora {

namespace {

// Rows or columns of a hidden window left on screen; the pointer within them brings it back.
constexpr int kStrip = 3;

}  // namespace

DockingMove EdgeDockingStep(int left, int top, int width, int height, int screenWidth,
                            int screenHeight, int pointerX, int pointerY) {
    const int startLeft = left;
    const int startTop = top;
    const int mx = pointerX;
    const int my = pointerY;
    DockingMove move;

    // 1: pushed into the top-left corner: docked at the left instead.
    if (left < 0 && top < 0) {
        left = 0;
        top = 1;
        move.checks << 1;
    }
    // 2: pushed into the top-right corner: docked at the top, a pixel short of the right edge.
    if (left >= screenWidth - width && top < 0) {
        left = screenWidth - width - 1;
        top = 0;
        move.checks << 2;
    }
    // 3: hidden above and the pointer on its strip: shown.
    if (top < 0 && left < mx && mx < left + width && my < kStrip) {
        top = 0;
        move.checks << 3;
    }
    // 4: docked at the top and the pointer off the window: hidden upwards.
    if (top <= 0 && 0 < left && left < screenWidth - width &&
        (mx < left || mx > left + width || my > top + height)) {
        top = kStrip - height;
        move.checks << 4;
    }
    // 5: hidden at the left and the pointer on its strip: shown.
    if (left < 0 && top < my && my < top + height && mx < kStrip) {
        left = 0;
        move.checks << 5;
    }
    // 6: docked at the left and the pointer off the window. The width stands for the window's
    // right edge, which it is while the window is shown (left 0).
    if (left <= 0 && 0 < top && top < screenHeight - height &&
        (my < top || my > top + height || mx > width)) {
        left = kStrip - width;
        move.checks << 6;
    }
    // 7: the pointer on the right screen edge beside the window: placed against that edge.
    if (mx > screenWidth - kStrip && top < my && my < top + height) {
        left = screenWidth - width;
        move.checks << 7;
    }
    // 8: docked at the right and the pointer off the window: hidden to the right.
    if (left >= screenWidth - width && 0 < top && top < screenHeight - height &&
        (my < top || my > top + height || mx < screenWidth - width)) {
        left = screenWidth - kStrip;
        move.checks << 8;
    }

    if (left != startLeft || top != startTop) move.position = QPoint(left, top);
    return move;
}

QPoint InSightPosition(int left, int top, int width, int height, int screenWidth,
                       int screenHeight) {
    // The right bound first: on a screen narrower than the window the left edge wins.
    left = std::max(1, std::min(left, screenWidth - width - 1));
    top = std::max(1, std::min(top, screenHeight - height));
    return QPoint(left, top);
}

QRect PartInSight(const QRect& frame, int screenWidth, int screenHeight) {
    return frame.intersected(QRect(0, 0, screenWidth, screenHeight));
}

QPoint PointerAway(const QRect& frame, int screenWidth, int /*screenHeight*/) {
    // Checks 3, 5 and 7 want the pointer in the first rows, the first columns or the last ones;
    // 4, 6 and 8 hide a window whose bottom the pointer is below.
    const int x = std::clamp(frame.left() + frame.width() / 2, kStrip,
                             std::max(kStrip, screenWidth - kStrip));
    const int y = std::max(kStrip, frame.top() + frame.height() + 1);
    return QPoint(x, y);
}

}  // namespace lumora
