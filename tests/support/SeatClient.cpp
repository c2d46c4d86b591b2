/*
 * Connects to a Wayland compositor, collects the globals it announces and binds its seat. The
 * registry listener fills globals_ during the constructor's round trip, so Bind can find a global
 * only after that. Release tears down a half-built object as well as a finished one.
 */
#include "SeatClient.h"

#include <wayland-client.h>

#include <stdexcept>

namespace testsupport {

namespace {

void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
    // emplace leaves an existing entry alone, so a second global of the same interface does not
    // displace the first.
    static_cast<std::map<std::string, uint32_t>*>(data)->emplace(interface, name);
}

// libwayland aborts on an event whose handler is null, so this one exists though it does nothing;
// a withdrawn global keeps its entry.
void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {&Global, &GlobalRemove};

}  // namespace

// libwayland reads the socket's place from the environment only; the full path stands for
// both here.
SeatClient::SeatClient(const std::map<std::string, std::string>& environment) {
    const auto runtime = environment.find("XDG_RUNTIME_DIR");
    const auto socket = environment.find("WAYLAND_DISPLAY");
    if (runtime == environment.end() || socket == environment.end())
        throw std::runtime_error("no Wayland display given");
    display_ = wl_display_connect((runtime->second + "/" + socket->second).c_str());
    if (!display_)
        throw std::runtime_error("cannot connect to the compositor");
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, &globals_);
    try {
        Sync();
        seat_ = static_cast<wl_seat*>(Bind(wl_seat_interface, "the compositor has no seat"));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the connection is dropped
        // here.
        Release();
        throw;
    }
}

SeatClient::~SeatClient() {
    Release();
}

void SeatClient::Release() {
    // The proxies go before the connection they belong to.
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
    seat_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}

void* SeatClient::Bind(const wl_interface& interface, const std::string& missing) {
    const auto global = globals_.find(interface.name);
    if (global == globals_.end())
        throw std::runtime_error(missing);
    return wl_registry_bind(registry_, global->second, &interface, 1);
}

void SeatClient::Sync() {
    // The round trip also dispatches the events that arrived, which is how the registry's
    // announcements reach Global.
    if (wl_display_roundtrip(display_) < 0)
        throw std::runtime_error("the compositor hung up");
}

}  // namespace testsupport
