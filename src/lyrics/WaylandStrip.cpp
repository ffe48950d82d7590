#include "lyrics/WaylandStrip.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <QSocketNotifier>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "layer-shell-client.h"
#include "lyrics/DrawnRegion.h"
#include "relative-pointer-client.h"

namespace lumora {

// The compositor's objects the strip binds.
struct WaylandStrip::Globals {
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwp_relative_pointer_manager_v1* relativeManager = nullptr;
    zwp_relative_pointer_v1* relativePointer = nullptr;
    struct Output {
        wl_output* output;
        uint32_t name;
        int scale;
    };
    std::vector<Output> outputs;
};

namespace {

constexpr uint32_t kCompositorVersion = 4;  // wl_surface.set_buffer_scale needs 3
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kOutputVersion = 2;  // the scale event
constexpr uint32_t kLayerShellVersion = 3;

// Lets go of a pointer: `release` exists from seat version 3 on, before it only the proxy goes.
void ReleasePointer(wl_pointer* pointer) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
}

// A buffer of shared memory holding `picture`, destroyed when the compositor lets go of it.
wl_buffer* SharedBuffer(wl_shm* shm, const QImage& picture) {
    const int stride = picture.width() * 4;
    const size_t bytes = size_t(stride) * size_t(picture.height());
    const int fd = memfd_create("lumora-strip", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // Premultiplied 32-bit ARGB in the machine's byte order is the protocol's ARGB8888.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(static_cast<char*>(memory) + size_t(y) * size_t(stride),
                    picture.constScanLine(y), size_t(stride));
    munmap(memory, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, picture.width(), picture.height(),
                                                  stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener released{[](void*, wl_buffer* b) { wl_buffer_destroy(b); }};
    wl_buffer_add_listener(buffer, &released, nullptr);
    return buffer;
}

}  // namespace

// The C callbacks of the protocol objects, handing on to the strip.
struct WaylandStrip::Listeners {
    static WaylandStrip* Of(void* data) { return static_cast<WaylandStrip*>(data); }

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        Globals& g = *Of(data)->globals;
        const auto bind = [&](const wl_interface* type, uint32_t highest) {
            return wl_registry_bind(registry, name, type, std::min(version, highest));
        };
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            g.compositorVersion = std::min(version, kCompositorVersion);
            g.compositor =
                static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            g.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g.seat) {
            g.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, kSeatVersion));
            wl_seat_add_listener(g.seat, &seat, data);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto* output = static_cast<wl_output*>(bind(&wl_output_interface, kOutputVersion));
            g.outputs.push_back({output, name, 1});
            wl_output_add_listener(output, &outputListener, data);
        } else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0) {
            g.relativeManager = static_cast<zwp_relative_pointer_manager_v1*>(
                bind(&zwp_relative_pointer_manager_v1_interface, 1));
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
            g.layerShell = static_cast<zwlr_layer_shell_v1*>(
                bind(&zwlr_layer_shell_v1_interface, kLayerShellVersion));
        }
    }
    static void GlobalRemove(void* data, wl_registry*, uint32_t name) {
        auto& outputs = Of(data)->globals->outputs;
        for (auto it = outputs.begin(); it != outputs.end(); ++it)
            if (it->name == name) {
                wl_output_destroy(it->output);
                outputs.erase(it);
                return;
            }
    }
    static constexpr wl_registry_listener registryListener{Global, GlobalRemove};

    static void Capabilities(void* data, wl_seat* s, uint32_t capabilities) {
        Globals& g = *Of(data)->globals;
        const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (hasPointer && !g.pointer) {
            g.pointer = wl_seat_get_pointer(s);
            wl_pointer_add_listener(g.pointer, &pointerListener, data);
            if (g.relativeManager) {
                g.relativePointer = zwp_relative_pointer_manager_v1_get_relative_pointer(
                    g.relativeManager, g.pointer);
                zwp_relative_pointer_v1_add_listener(g.relativePointer, &relativeListener, data);
            }
        } else if (!hasPointer && g.pointer) {
            if (g.relativePointer) zwp_relative_pointer_v1_destroy(g.relativePointer);
            g.relativePointer = nullptr;
            ReleasePointer(g.pointer);
            g.pointer = nullptr;
        }
    }
    static void SeatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seat{Capabilities, SeatName};

    static void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               const char*, const char*, int32_t) {}
    static void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
    static void OutputDone(void*, wl_output*) {}
    static void OutputScale(void* data, wl_output* output, int32_t factor) {
        for (auto& o : Of(data)->globals->outputs)
            if (o.output == output) o.scale = std::max(1, factor);
    }
    static void OutputName(void*, wl_output*, const char*) {}
    static void OutputDescription(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener outputListener{
        OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName, OutputDescription};

    static void Enter(void* data, wl_pointer*, uint32_t, wl_surface* s, wl_fixed_t x,
                      wl_fixed_t y) {
        WaylandStrip* strip = Of(data);
        if (s != strip->surface || !s) return;
        strip->pointerInside = true;
        strip->pointer = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    }
    static void Leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
        // A drag goes on while the button is held: the compositor keeps sending motion to the
        // surface the button went down on.
        Of(data)->pointerInside = false;
    }
    static void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        Of(data)->Motion(QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y)));
    }
    static void Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                       uint32_t state) {
        WaylandStrip* strip = Of(data);
        if (button != BTN_LEFT) return;
        if (state == WL_POINTER_BUTTON_STATE_PRESSED && strip->pointerInside) {
            strip->dragging = true;
            strip->pressed = strip->pointer;
            strip->travelled = QPointF();
            strip->dragged = QPoint();
        } else if (state == WL_POINTER_BUTTON_STATE_RELEASED) {
            strip->dragging = false;
        }
    }
    static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void Frame(void* data, wl_pointer*) { Of(data)->Frame(); }
    static void AxisSource(void*, wl_pointer*, uint32_t) {}
    static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    static constexpr wl_pointer_listener pointerListener{
        Enter, Leave, Motion, Button, Axis, Frame, AxisSource, AxisStop, AxisDiscrete, nullptr};

    static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t,
                          uint32_t) {
        WaylandStrip* strip = Of(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        const bool first = !strip->configured;
        strip->configured = true;
        if (first) strip->Attach();
    }
    static void Closed(void* data, zwlr_layer_surface_v1*) {
        // The compositor took the surface away (its output went): shown again on the next Show.
        Of(data)->Hide();
    }
    static constexpr zwlr_layer_surface_v1_listener layerListener{Configure, Closed};

    static void RelativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t,
                               wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
        WaylandStrip* strip = Of(data);
        if (!strip->dragging) return;
        const QPointF step(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
        if (!strip->Framed()) {
            strip->DragTo(strip->travelled + step);
            return;
        }
        strip->frameRelative += step;
        strip->frameHasRelative = true;
    }
    static constexpr zwp_relative_pointer_v1_listener relativeListener{RelativeMotion};
};

std::unique_ptr<WaylandStrip> WaylandStrip::Connect(const QByteArray& role) {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<WaylandStrip> strip(new WaylandStrip(display));
    strip->role = role;
    Globals& g = *strip->globals;
    g.registry = wl_display_get_registry(display);
    wl_registry_add_listener(g.registry, &Listeners::registryListener, strip.get());
    // Two round trips: the globals, then what the bound ones tell at once (scales, the seat's
    // pointer). The compositor is on this machine; this is done once, at start.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return nullptr;
    if (!g.compositor || !g.shm || !g.layerShell) return nullptr;
    strip->notifier =
        new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, strip.get());
    connect(strip->notifier, &QSocketNotifier::activated, strip.get(), &WaylandStrip::Dispatch);
    return strip;
}

WaylandStrip::WaylandStrip(wl_display* display)
    : display(display), globals(std::make_unique<Globals>()) {}

WaylandStrip::~WaylandStrip() {
    Hide();
    Globals& g = *globals;
    if (g.relativePointer) zwp_relative_pointer_v1_destroy(g.relativePointer);
    if (g.relativeManager) zwp_relative_pointer_manager_v1_destroy(g.relativeManager);
    if (g.pointer) ReleasePointer(g.pointer);
    if (g.seat) wl_seat_destroy(g.seat);
    for (auto& o : g.outputs)
        wl_output_destroy(o.output);
    if (g.layerShell) zwlr_layer_shell_v1_destroy(g.layerShell);
    if (g.shm) wl_shm_destroy(g.shm);
    if (g.compositor) wl_compositor_destroy(g.compositor);
    if (g.registry) wl_registry_destroy(g.registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
}

int WaylandStrip::Scale() const {
    int scale = 1;
    for (const auto& o : globals->outputs)
        scale = std::max(scale, o.scale);
    return scale;
}

void WaylandStrip::Dispatch() {
    // Read only what is there: the notifier may fire after the events were read already, and a
    // plain dispatch would then wait on the socket with the window's thread.
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    wl_display_flush(display);
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
        // The compositor has gone; the strip with it.
        notifier->setEnabled(false);
        surface = nullptr;
        layerSurface = nullptr;
        return;
    }
    Flush();
}

void WaylandStrip::Flush() {
    wl_display_flush(display);
}

void WaylandStrip::Place(QSize newSize, int newLeft, int newBottom) {
    size = newSize.expandedTo(QSize(1, 1));
    left = newLeft;
    bottom = newBottom;
    if (!layerSurface) return;
    ApplyPlace();
    wl_surface_commit(surface);
    Flush();
}

void WaylandStrip::ApplyPlace() {
    zwlr_layer_surface_v1_set_size(layerSurface, uint32_t(size.width()), uint32_t(size.height()));
    zwlr_layer_surface_v1_set_anchor(
        layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_margin(layerSurface, 0, 0, bottom, left);
}

void WaylandStrip::Show() {
    if (surface || !notifier || !notifier->isEnabled()) return;
    Globals& g = *globals;
    surface = wl_compositor_create_surface(g.compositor);
    layerSurface = zwlr_layer_shell_v1_get_layer_surface(
        g.layerShell, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, role.constData());
    zwlr_layer_surface_v1_add_listener(layerSurface, &Listeners::layerListener, this);
    configured = false;
    ApplyPlace();
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layerSurface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Out of the panels' room, not claiming any of its own.
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface, 0);
    // Nothing takes the pointer until there is a picture.
    wl_region* none = wl_compositor_create_region(g.compositor);
    wl_surface_set_input_region(surface, none);
    wl_region_destroy(none);
    // The first commit has no buffer; the picture follows the compositor's configure.
    wl_surface_commit(surface);
    Flush();
}

void WaylandStrip::Hide() {
    if (layerSurface) zwlr_layer_surface_v1_destroy(layerSurface);
    if (surface) wl_surface_destroy(surface);
    layerSurface = nullptr;
    surface = nullptr;
    configured = false;
    attachedKey = 0;
    dragging = false;
    pointerInside = false;
    Flush();
}

void WaylandStrip::Present(const QImage& newPicture, int minAlpha) {
    // The same picture again (the same line on the next tick): the surface shows it already.
    if (configured && newPicture.cacheKey() == attachedKey && minAlpha == inputMinAlpha) return;
    pictureKey = newPicture.cacheKey();
    picture = newPicture.format() == QImage::Format_ARGB32_Premultiplied
                  ? newPicture
                  : newPicture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    inputMinAlpha = minAlpha;
    Attach();
}

void WaylandStrip::Attach() {
    if (!surface || !configured || picture.isNull()) return;
    Globals& g = *globals;
    const int scale = std::max(1, int(std::lround(picture.devicePixelRatio())));
    // A buffer must be a whole number of surface units; a picture that is not is cut.
    QImage shown = picture;
    if (shown.width() % scale || shown.height() % scale)
        shown = picture.copy(0, 0, shown.width() / scale * scale, shown.height() / scale * scale);
    if (shown.isNull()) return;
    wl_buffer* buffer = SharedBuffer(g.shm, shown);
    if (!buffer) return;
    if (g.compositorVersion >= 3) wl_surface_set_buffer_scale(surface, scale);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
    // The pointer is taken by the drawn pixels, given in surface units: a rectangle of device
    // pixels widened to the units it touches.
    wl_region* input = wl_compositor_create_region(g.compositor);
    for (const QRect& r : DrawnRectangles(shown, inputMinAlpha)) {
        const int x0 = r.left() / scale;
        const int y0 = r.top() / scale;
        const int x1 = (r.right() + scale) / scale;
        const int y1 = (r.bottom() + scale) / scale;
        wl_region_add(input, x0, y0, x1 - x0, y1 - y0);
    }
    wl_surface_set_input_region(surface, input);
    wl_region_destroy(input);
    wl_surface_commit(surface);
    Flush();
    attachedKey = pictureKey;
}

void WaylandStrip::Motion(QPointF local) {
    pointer = local;
    // Without relative movements, the wlroots way: positions during a drag are measured against
    // the surface's place at the press.
    if (dragging && !globals->relativePointer) DragTo(local - pressed);
    frameHasMotion = dragging;
}

bool WaylandStrip::Framed() const {
    return globals->pointer &&
           wl_pointer_get_version(globals->pointer) >= WL_POINTER_FRAME_SINCE_VERSION;
}

void WaylandStrip::Frame() {
    if (dragging && globals->relativePointer) {
        if (frameHasRelative) {
            DragTo(travelled + frameRelative);
        } else if (frameHasMotion) {
            // A move without a relative movement: the pointing device gives positions only (a
            // tablet, a virtual machine's pointer, a nested compositor's window), and the
            // compositor (KWin) sends no relative movement for it. As on wlroots, the positions
            // are measured against the surface's place at the press.
            DragTo(pointer - pressed);
        }
    }
    frameHasMotion = false;
    frameHasRelative = false;
    frameRelative = QPointF();
}

void WaylandStrip::DragTo(QPointF newTravelled) {
    travelled = newTravelled;
    const QPoint step = travelled.toPoint() - dragged;
    if (step.isNull() || !onDrag) return;
    dragged += step;
    onDrag(step);
}

}  // namespace lumora
