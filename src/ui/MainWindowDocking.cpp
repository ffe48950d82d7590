// The main window's edge docking: the steps of EdgeDocking.h applied by sliding the window, or
// where the window manager keeps it on the screen, by shrinking it to the strip a slide leaves.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "ui/EdgeDocking.h"
#include "ui/MainWindow.h"
#include "ui/Platform.h"
#include "ui/SwayPlacement.h"

namespace lumora {

namespace {

// Docking steps (100 ms each) during which a window manager's answer to a slide is watched for,
// and those in a row with the window elsewhere that make it a refusal.
constexpr int kSlideAnswerSteps = 30;
constexpr int kSlideOtherSteps = 10;
// Docking steps sway has to show the window at the size asked before the placement is given up.
constexpr int kPlaceSteps = 100;
// Docking steps at most that docking waits for sway to show the window where it was placed.
constexpr int kSettleSteps = 20;

QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

bool WhollyOn(const QRect& frame, const QSize& screen) {
    return QRect(QPoint(0, 0), screen).contains(frame);
}

}  // namespace

QRect MainWindow::DockingFrame() const {
    return shrunk_ ? shrunk_->frame : frameGeometry();
}

void MainWindow::DockToEdges() {
    if (!isVisible()) return;
    const QSize screen = ScreenSize();
    if (screen.isEmpty()) return;
    // Until sway has put the window at its place, its frame is sway's choice, not the window's.
    if (placeWanted_) return TryPlacing();
    // sway's answer and the pointer's crossing (an enter or leave as the window moves under it)
    // reach the window after a placement: docking waits for the window to be there, and a step
    // more for the pointer.
    if (placedAt_) {
        if (frameGeometry().topLeft() != *placedAt_ && ++placedWaited_ < kSettleSteps) return;
        placedAt_.reset();
        return;
    }
    if (slideAsked_ && SlideRefused()) return;  // shrunk now, or the answer not in yet
    const QRect frame = DockingFrame();
    QPoint pointer = QCursor::pos();
    // XWayland moves its pointer only over its own windows: off this one, it is away.
    if (onXWayland_ && !underMouse()) pointer = PointerAway(frame, screen.width(), screen.height());
    const DockingMove step =
        EdgeDockingStep(frame.x(), frame.y(), frame.width(), frame.height(), screen.width(),
                        screen.height(), pointer.x(), pointer.y());
    if (step.position) PlaceAt(*step.position);
}

void MainWindow::PlaceAt(const QPoint& topLeft) {
    if (sway_) {
        placeWanted_ = topLeft;
        placeTries_ = 0;
        return TryPlacing();
    }
    const QSize screen = ScreenSize();
    const QRect frame(topLeft, DockingFrame().size());
    if (shrunk_ || slideRefused_) {
        if (WhollyOn(frame, screen) || screen.isEmpty()) {
            if (shrunk_) return GrowBackAt(topLeft);
            return move(topLeft);
        }
        return ShrinkTo(frame);
    }
    move(topLeft);
    if (screen.isEmpty() || WhollyOn(frame, screen)) {
        slideAsked_.reset();
    } else if (slideAsked_ != topLeft) {
        slideAsked_ = topLeft;
        slideWaited_ = 0;
        slideOther_ = 0;
    }
}

bool MainWindow::SlideRefused() {
    // Qt takes the place asked at once; the window manager's answer comes later and says
    // otherwise when it clamps the window into the screen, centres it or keeps it where it was.
    // An answer to an earlier request may come first, and a window manager takes its time: only
    // a place other than the one asked that stays a second counts. The client's place as the X
    // server has it, turned into the frame's.
    const std::optional<QPoint> server = XWindowPosition(winId());
    const QPoint now = server ? *server - (geometry().topLeft() - frameGeometry().topLeft())
                              : frameGeometry().topLeft();
    ++slideWaited_;
    if (now == *slideAsked_) {
        slideOther_ = 0;
        if (slideWaited_ >= kSlideAnswerSteps) slideAsked_.reset();
        return false;
    }
    if (++slideOther_ < kSlideOtherSteps) return true;  // no step on a frame still moving
    slideRefused_ = true;
    const QRect frame(*slideAsked_, frameGeometry().size());
    slideAsked_.reset();
    ShrinkTo(frame);
    return true;
}

void MainWindow::ShrinkTo(const QRect& frame) {
    const QSize screen = ScreenSize();
    const QRect part = PartInSight(frame, screen.width(), screen.height());
    if (!shrunk_) shrunk_ = Shrunk{frame, size(), windowHandle()->flags()};
    shrunk_->frame = frame;
    // Without its frame, so that the strip is the 3 pixels and no title bar.
    windowHandle()->setFlags(shrunk_->flags | Qt::FramelessWindowHint);
    setFixedSize(part.size().expandedTo(QSize(1, 1)));
    move(part.topLeft());
}

void MainWindow::GrowBackAt(const QPoint& topLeft) {
    const Shrunk was = *shrunk_;
    shrunk_.reset();
    windowHandle()->setFlags(was.flags);
    setFixedSize(was.clientSize);
    move(topLeft);
}

void MainWindow::TryPlacing() {
    switch (sway_->Place(winId(), *placeWanted_, size())) {
        case SwayPlacement::Result::Placed:
            placedAt_ = placeWanted_;
            placedWaited_ = 0;
            placeWanted_.reset();
            break;
        case SwayPlacement::Result::NotYet:
            if (++placeTries_ >= kPlaceSteps) placeWanted_.reset();
            break;
        case SwayPlacement::Result::Failed: {
            // sway does not answer: the X request is all there is.
            const QPoint place = *placeWanted_;
            sway_.reset();
            placeWanted_.reset();
            move(place);
            break;
        }
    }
}

}  // namespace lumora
