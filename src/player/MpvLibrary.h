#pragma once
// libmpv, loaded with dlopen the first time a stream needs it, so that a program that never
// plays such a stream never maps it (with all of the codec libraries it brings). Included only
// by the player's own sources.

#include <mpv/client.h>

namespace lumora {

// The libmpv entry points the player calls.
struct MpvLibrary {
    decltype(&::mpv_command) mpv_command;
    decltype(&::mpv_command_ret) mpv_command_ret;
    decltype(&::mpv_create) mpv_create;
    decltype(&::mpv_free) mpv_free;
    decltype(&::mpv_free_node_contents) mpv_free_node_contents;
    decltype(&::mpv_get_property) mpv_get_property;
    decltype(&::mpv_get_property_string) mpv_get_property_string;
    decltype(&::mpv_initialize) mpv_initialize;
    decltype(&::mpv_observe_property) mpv_observe_property;
    decltype(&::mpv_set_option_string) mpv_set_option_string;
    decltype(&::mpv_set_property) mpv_set_property;
    decltype(&::mpv_set_property_string) mpv_set_property_string;
    decltype(&::mpv_terminate_destroy) mpv_terminate_destroy;
    decltype(&::mpv_wait_event) mpv_wait_event;
};

// Loads libmpv once per process and keeps it; nullptr when it is missing or lacks an entry point.
const MpvLibrary* LoadMpvLibrary();

}  // namespace lumora
