#pragma once
// The desktop strip's handling of its window's events, laid over the window's own handling by an
// event filter: paint events copy the picture last presented, a left-button press drags the
// window while "Halvik_HitMove" is set, a close is ignored while "Halvik_NoClose" is set. The
// procedure is a child of its window and dies with it. UI thread only.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <memory>
#include <optional>

class QWidget;

namespace lumora {

class WaylandStrip;
class X11StripShape;

// Names of the strip's properties on its window object (QObject dynamic properties).
// "Halvik_PrevWndProc": the procedure laid over the window (a QObject*); absent when none.
inline constexpr char kPrevWndProcProperty[] = "Halvik_PrevWndProc";
// "Halvik_HitMove": non-zero, a left-button press anywhere on the window starts moving it.
inline constexpr char kHitMoveProperty[] = "Halvik_HitMove";
// "Halvik_NoClose": non-zero, close requests are ignored until the desktop session ends.
inline constexpr char kNoCloseProperty[] = "Halvik_NoClose";

class StripProcedure : public QObject {
public:
    // Lays the procedure over `window` unless one is there already; returns the window's
    // procedure (null for a null window).
    static StripProcedure* Install(QWidget* window);
    // The procedure laid over `window`, or null.
    static StripProcedure* Of(const QWidget* window);

    // The picture the window shows from now on (premultiplied ARGB, drawn at the window's
    // top-left); shapes the window after it and schedules a repaint. A picture given while the
    // window is hidden is what it shows when shown.
    void Present(const QImage& picture);
    const QImage& Presented() const { return presented; }

    // The desktop session is ending: close protection ends, so the session can close the window.
    void SessionEnding();

    // From now on the strip is shown as a layer surface of the Wayland compositor: the window
    // stays unmapped and only keeps the strip's place and size, which the surface follows.
    // Presses on its letters drag it as they drag the window.
    void UseLayerSurface(std::unique_ptr<WaylandStrip> layer);
    WaylandStrip* LayerSurface() const { return layer.get(); }
    // The window was moved or resized: the layer surface, if any, follows.
    void Placed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit StripProcedure(QWidget* window);
    ~StripProcedure() override;
    bool Property(const char* name) const;

    QWidget* window;
    QImage presented;
    X11StripShape* shape;  // a child of the window
    std::unique_ptr<WaylandStrip> layer;
    // Where the pointer and the window were at the press, while the window follows the pointer.
    struct Drag {
        QPoint pointer;
        QPoint window;
    };
    std::optional<Drag> drag;
};

// Shows or hides the strip of `window`: its layer surface where it has one, else the window
// with the strip's X11 states (ShowX11Strip, HideX11Strip).
void ShowStrip(QWidget* window);
void HideStrip(QWidget* window);

// Tells every strip procedure that the desktop session is ending. Connected to
// QGuiApplication::commitDataRequest; callable directly.
void QueryEndSession();

}  // namespace lumora
