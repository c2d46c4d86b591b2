#include "WaylandConnect.h"

#include <wayland-client.h>

#include <stdexcept>

namespace testsupport {

namespace {

// Only while the list is being made: globals that come later are not wanted.
void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
    if (data)
        static_cast<std::map<std::string, uint32_t>*>(data)->emplace(interface, name);
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {&Global, &GlobalRemove};

}  // namespace

// libwayland reads the socket's place from the environment only; the full path stands for
// both here.
wl_display* ConnectToCompositor(const std::map<std::string, std::string>& environment) {
    const auto runtime = environment.find("XDG_RUNTIME_DIR");
    const auto socket = environment.find("WAYLAND_DISPLAY");
    if (runtime == environment.end() || socket == environment.end())
        throw std::runtime_error("no Wayland display given");
    wl_display* display = wl_display_connect((runtime->second + "/" + socket->second).c_str());
    if (!display)
        throw std::runtime_error("cannot connect to the compositor");
    return display;
}

CompositorGlobals ListGlobals(wl_display* display) {
    CompositorGlobals globals;
    globals.Registry = wl_display_get_registry(display);
    wl_registry_add_listener(globals.Registry, &registryListener, &globals.Names);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(globals.Registry), nullptr);
    if (!answered) {
        wl_registry_destroy(globals.Registry);
        throw std::runtime_error("the compositor hung up");
    }
    return globals;
}

}  // namespace testsupport
