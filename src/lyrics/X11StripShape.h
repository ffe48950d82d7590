#pragma once
// The shape of the strip's window on an X11 desktop: the window takes the mouse only on its
// drawn pixels, so clicks between the letters reach the desktop underneath. With a compositing
// manager the window's pixels are blended by their alpha and only its input shape is cut to the
// drawn pixels. Without one the X server would show the transparent pixels black, so the
// window's visible (bounding) shape is cut to the drawn pixels too: the desktop shows between
// the letters, and their anti-aliased edges become hard. The compositing manager is followed as
// it starts and stops (the owner of the screen's _NET_WM_CM_S<n> selection, as XFixes reports
// it). The shape is set again when a window manager takes the window into its frame, which it
// shapes after the window. Nothing happens off X11 or for a window that is not top level. UI
// thread only.

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QObject>
#include <QPointer>

class QWidget;

namespace lumora {

class X11StripShape : public QObject, public QAbstractNativeEventFilter {
public:
    // A pixel takes the mouse when its alpha is above this: anything a user can make out.
    static constexpr int kInputMinAlpha = 16;
    // Without a compositing manager a pixel is shown when more than half covered.
    static constexpr int kShownMinAlpha = 127;

    // Starts following the compositing manager of `window`'s screen and gives the window an
    // empty shape until the first picture (nothing drawn, nothing shown or clicked). A child of
    // `window`.
    explicit X11StripShape(QWidget* window);
    ~X11StripShape() override;

    // Shapes the window after `picture`, drawn at the window's top-left. Cheap when the picture
    // is the one shaped last.
    void Apply(const QImage& picture);
    // Whether a compositing manager runs on the window's screen, as last reported.
    bool Compositing() const { return compositing; }

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Shape();

    QPointer<QWidget> window;
    quint32 compositorSelection = 0;  // atom _NET_WM_CM_S<n>; 0 off X11
    int selectionEvent = -1;          // XFixes selection notify event code; -1: not followed
    bool compositing = false;
    bool boundingShaped = false;
    QImage picture;
    qint64 shapedKey = -1;  // cache key of the picture last shaped, -1 when shaped for none
    bool shapedCompositing = false;
};

}  // namespace lumora
