// A small native Wayland client for tests: a window (xdg-shell toplevel, app id given on the
// command line, white) that reports on its standard output where the pointer entered it and
// where its buttons went down, and a virtual pointer that the test drives through standard
// input, so that clicks go through the compositor's own input path.
//
//   wayland_witness APP_ID WIDTHxHEIGHT [maximized]
// WIDTHxHEIGHT: the size of the pointer's space, the output's. "maximized" asks the compositor to
// fill its work area with the window, so that it lies under whatever the test shows; a
// compositor without a virtual pointer (mutter, weston) gets its input from elsewhere.
// Output lines: "ready" once the window is shown and the pointer made, "enter X Y",
// "press X Y", "release X Y" (X, Y in the window's units). Input lines: "move X Y", "down",
// "up" (left button), "quit".
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "virtual-pointer-client.h"
#include "xdg-shell-client.h"

namespace {

struct Witness {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    xdg_wm_base* shell = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwlr_virtual_pointer_v1* driven = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    int width = 800;
    int height = 600;
    bool shown = false;
    bool inside = false;
    double x = 0;
    double y = 0;
    uint32_t extentWidth = 1920;
    uint32_t extentHeight = 1080;
    uint32_t time = 0;
};

wl_buffer* WhiteBuffer(Witness& w) {
    const int stride = w.width * 4;
    const size_t bytes = size_t(stride) * size_t(w.height);
    const int fd = memfd_create("witness", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) return nullptr;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return nullptr;
    std::memset(memory, 0xff, bytes);
    munmap(memory, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, int32_t(bytes));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, w.width, w.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto& w = *static_cast<Witness*>(data);
    const auto is = [interface](const wl_interface& type) {
        return std::strcmp(interface, type.name) == 0;
    };
    if (is(wl_compositor_interface)) {
        w.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (is(wl_shm_interface)) {
        w.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is(wl_seat_interface) && !w.seat) {
        w.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (is(xdg_wm_base_interface)) {
        w.shell =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (is(zwlr_virtual_pointer_manager_v1_interface)) {
        w.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
    (void)version;
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{Global, GlobalRemove};

void Ping(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener shellListener{Ping};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto& w = *static_cast<Witness*>(data);
    xdg_surface_ack_configure(surface, serial);
    wl_surface_attach(w.surface, WhiteBuffer(w), 0, 0);
    wl_surface_damage(w.surface, 0, 0, w.width, w.height);
    wl_surface_commit(w.surface);
    w.shown = true;
}
const xdg_surface_listener surfaceListener{SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto& w = *static_cast<Witness*>(data);
    if (width > 0) w.width = width;
    if (height > 0) w.height = height;
}
void ToplevelClose(void*, xdg_toplevel*) {}
// Bound at version 1: the later events never come.
const xdg_toplevel_listener toplevelListener{ToplevelConfigure, ToplevelClose, nullptr, nullptr};

void Enter(void* data, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    auto& w = *static_cast<Witness*>(data);
    w.inside = true;
    w.x = wl_fixed_to_double(x);
    w.y = wl_fixed_to_double(y);
    std::printf("enter %d %d\n", int(w.x), int(w.y));
}
void Leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<Witness*>(data)->inside = false;
    std::printf("leave\n");
}
void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto& w = *static_cast<Witness*>(data);
    w.x = wl_fixed_to_double(x);
    w.y = wl_fixed_to_double(y);
}
void Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    auto& w = *static_cast<Witness*>(data);
    std::printf("%s %d %d\n", state == WL_POINTER_BUTTON_STATE_PRESSED ? "press" : "release",
                int(w.x), int(w.y));
}
void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
const wl_pointer_listener pointerListener{Enter,   Leave,   Motion,  Button,  Axis,
                                          nullptr, nullptr, nullptr, nullptr, nullptr};

void Command(Witness& w, const std::string& line) {
    if (!w.driven) return;
    unsigned x = 0, y = 0;
    w.time += 10;
    if (std::sscanf(line.c_str(), "move %u %u", &x, &y) == 2) {
        zwlr_virtual_pointer_v1_motion_absolute(w.driven, w.time, x, y, w.extentWidth,
                                                w.extentHeight);
    } else if (line == "down" || line == "up") {
        zwlr_virtual_pointer_v1_button(w.driven, w.time, BTN_LEFT, line == "down" ? 1 : 0);
    } else {
        return;
    }
    zwlr_virtual_pointer_v1_frame(w.driven);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: wayland_witness APP_ID WIDTHxHEIGHT [maximized]\n");
        return 2;
    }
    Witness w;
    if (std::sscanf(argv[2], "%ux%u", &w.extentWidth, &w.extentHeight) != 2) return 2;
    w.display = wl_display_connect(nullptr);
    if (!w.display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(w.display);
    wl_registry_add_listener(registry, &registryListener, &w);
    wl_display_roundtrip(w.display);
    if (!w.compositor || !w.shm || !w.shell || !w.seat) {
        std::fprintf(stderr, "the compositor lacks a global the witness needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(w.shell, &shellListener, &w);
    // The seat of a headless compositor has a pointer once the virtual one exists.
    if (w.pointers)
        w.driven = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(w.pointers, w.seat);
    wl_display_roundtrip(w.display);
    w.pointer = wl_seat_get_pointer(w.seat);
    wl_pointer_add_listener(w.pointer, &pointerListener, &w);

    w.surface = wl_compositor_create_surface(w.compositor);
    w.xdgSurface = xdg_wm_base_get_xdg_surface(w.shell, w.surface);
    xdg_surface_add_listener(w.xdgSurface, &surfaceListener, &w);
    w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
    xdg_toplevel_add_listener(w.toplevel, &toplevelListener, &w);
    xdg_toplevel_set_app_id(w.toplevel, argv[1]);
    xdg_toplevel_set_title(w.toplevel, argv[1]);
    if (argc > 3 && std::strcmp(argv[3], "maximized") == 0) xdg_toplevel_set_maximized(w.toplevel);
    wl_surface_commit(w.surface);
    while (!w.shown)
        if (wl_display_dispatch(w.display) < 0) return 1;
    wl_display_roundtrip(w.display);
    std::printf(w.driven ? "ready\n" : "ready without a pointer\n");

    std::string pending;
    for (;;) {
        wl_display_dispatch_pending(w.display);
        wl_display_flush(w.display);
        pollfd fds[2] = {{wl_display_get_fd(w.display), POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) return 1;
        if (fds[0].revents & (POLLERR | POLLHUP)) return 0;
        if (fds[0].revents & POLLIN && wl_display_dispatch(w.display) < 0) return 0;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char chunk[256];
            const ssize_t got = read(0, chunk, sizeof chunk);
            if (got <= 0) return 0;
            pending.append(chunk, size_t(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line == "quit") return 0;
                Command(w, line);
            }
        }
    }
}
