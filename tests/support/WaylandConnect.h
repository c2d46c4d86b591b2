// A test's own connection to a compositor, for the virtual devices that drive it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct wl_display;
struct wl_registry;

namespace testsupport {

// Connects with `environment` (XDG_RUNTIME_DIR, WAYLAND_DISPLAY), as a client started with it
// would. Throws std::runtime_error when that fails.
wl_display* ConnectToCompositor(const std::map<std::string, std::string>& environment);

// The compositor's globals when asked: each interface's name with the registry's name for
// the first of its kind, to bind it by through Registry (the caller's to destroy).
struct CompositorGlobals {
    wl_registry* Registry = nullptr;
    std::map<std::string, uint32_t> Names;
};
// Throws std::runtime_error when the compositor hangs up.
CompositorGlobals ListGlobals(wl_display* display);

}  // namespace testsupport
