#pragma once
// The desktop strip as a surface of the overlay layer of a Wayland compositor that offers the
// layer shell (zwlr_layer_shell_v1: KWin, sway and the other wlroots compositors). The program's
// windows stay on X11 (XWayland); this object holds a Wayland connection of its own beside Qt's,
// read on the UI thread whenever its socket has something. The surface keeps to the bottom and
// left edges of an output at the margins it is given, takes no keyboard focus, is no window (so
// in no task list), and takes the pointer only on the drawn pixels of its picture, so clicks
// between the letters reach the windows below.
//
// Units: places and drags are in the output's logical pixels (surface units); pictures are in
// device pixels, drawn at the device pixel ratio Scale(). UI thread only.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

class QSocketNotifier;
struct wl_display;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace lumora {

class WaylandStrip : public QObject {
public:
    // Connected to the compositor named by WAYLAND_DISPLAY, with `role` as the surface's layer
    // namespace (what desktop rules match); null when the variable is unset, the compositor
    // cannot be reached or it offers no layer shell.
    static std::unique_ptr<WaylandStrip> Connect(const QByteArray& role);
    ~WaylandStrip() override;

    // The largest scale of the compositor's outputs: a picture of this device pixel ratio is
    // shown pixel for pixel on them (a compositor scaling by 1.5 reports 2 and scales down).
    int Scale() const;
    // The strip's place: `size`, its left edge `left` from the output's left edge and its
    // bottom edge `bottom` above the bottom of the output's usable area (panels excluded).
    void Place(QSize size, int left, int bottom);
    // Maps the surface (with the last picture, at once if there is one) or takes it away.
    void Show();
    void Hide();
    bool Shown() const { return surface != nullptr; }
    // The picture shown from now on: premultiplied ARGB, device pixels at Scale(). The surface
    // takes the pointer where its alpha is above `inputMinAlpha`.
    void Present(const QImage& picture, int inputMinAlpha);

    // Called while the left button, pressed on the strip, is held and the pointer moves: how far
    // the pointer has moved from where it was pressed, relative to the strip as placed. Moving
    // the strip by that much keeps it under the pointer.
    std::function<void(QPoint)> onDrag;

private:
    struct Globals;
    struct Listeners;
    explicit WaylandStrip(wl_display* display);
    void Dispatch();
    void Flush();
    void ApplyPlace();
    void Attach();
    void Motion(QPointF local);
    // The end of a group of pointer events (a frame): a drag takes the group's movement.
    void Frame();
    // Whether the pointer's events come in frames (from wl_pointer version 5 on).
    bool Framed() const;
    // The pointer has travelled `travelled` since the press that began the drag.
    void DragTo(QPointF travelled);

    wl_display* display;
    std::unique_ptr<Globals> globals;
    QSocketNotifier* notifier = nullptr;
    QByteArray role;

    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layerSurface = nullptr;
    bool configured = false;
    QImage picture;
    int inputMinAlpha = 0;
    qint64 pictureKey = 0;   // the cache key of the picture as it was given
    qint64 attachedKey = 0;  // that of the picture on the surface now; 0 for none
    QSize size{1, 1};
    int left = 0;
    int bottom = 0;

    // The pointer over the strip, in surface units; a drag from `pressed` while the button is
    // held, in which the strip has been moved by `dragged` so far. How far the pointer travels is
    // summed from the relative pointer's movements where the compositor offers them: positions
    // on a surface that moves under the pointer are measured against its place at the press by
    // some compositors (wlroots) and against its new place by others.
    bool pointerInside = false;
    QPointF pointer;
    bool dragging = false;
    QPointF pressed;
    QPointF travelled;
    QPoint dragged;
    // What the current frame of pointer events brought during a drag: a position, relative
    // movements (summed). Relative movements win; a frame with a position only moves the strip
    // by the position.
    bool frameHasMotion = false;
    bool frameHasRelative = false;
    QPointF frameRelative;
};

}  // namespace lumora
