/*
 * Loads libmpv at run time with dlopen and fills one process-wide table of its entry points for
 * LoadMpvLibrary to hand out. Load opens the library, resolves each function by name through
 * Resolve, and returns the table only when every name resolves. LoadMpvLibrary runs Load once
 * under std::call_once, so later calls return that same pointer, including a nullptr from a failed
 * first load.
 */
#include "player/MpvLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace lumora {

namespace {

// Casts dlsym's result to the field's own function-pointer type; false when the symbol is absent.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const MpvLibrary* Load() {
    // RTLD_NOW binds libmpv's symbols at open, so a broken dependency fails here and not at a
    // first call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    // Static, so the address handed out stays valid for the whole process.
    static MpvLibrary api;
    // && stops at the first missing name, leaving the remaining fields unset.
    const bool complete =
        Resolve(library, "mpv_command", api.mpv_command) &&
        Resolve(library, "mpv_command_ret", api.mpv_command_ret) &&
        Resolve(library, "mpv_create", api.mpv_create) &&
        Resolve(library, "mpv_free", api.mpv_free) &&
        Resolve(library, "mpv_free_node_contents", api.mpv_free_node_contents) &&
        Resolve(library, "mpv_get_property", api.mpv_get_property) &&
        Resolve(library, "mpv_get_property_string", api.mpv_get_property_string) &&
        Resolve(library, "mpv_initialize", api.mpv_initialize) &&
        Resolve(library, "mpv_observe_property", api.mpv_observe_property) &&
        Resolve(library, "mpv_set_option_string", api.mpv_set_option_string) &&
        Resolve(library, "mpv_set_property", api.mpv_set_property) &&
        Resolve(library, "mpv_set_property_string", api.mpv_set_property_string) &&
        Resolve(library, "mpv_terminate_destroy", api.mpv_terminate_destroy) &&
        Resolve(library, "mpv_wait_event", api.mpv_wait_event);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    // Kept for the rest of the process: libmpv's threads must not outlive its code.
    return &api;
}

}  // namespace

const MpvLibrary* LoadMpvLibrary() {
    static std::once_flag once;
    static const MpvLibrary* api = nullptr;
    // The result, nullptr included, is cached: a failed load is never retried in this process.
    std::call_once(once, [] { api = Load(); });
    return api;
}

}  // namespace lumora
