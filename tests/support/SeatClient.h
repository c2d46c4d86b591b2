// A test's own connection to a compositor and its seat, which the virtual devices that drive
// it (VirtualPointer, VirtualKeyboard) are made for.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;

namespace testsupport {

class SeatClient {
public:
    // Connects with `environment` (XDG_RUNTIME_DIR, WAYLAND_DISPLAY), as a client started
    // with it would, and binds the seat. Throws std::runtime_error when that fails.
    explicit SeatClient(const std::map<std::string, std::string>& environment);
    ~SeatClient();
    SeatClient(const SeatClient&) = delete;
    SeatClient& operator=(const SeatClient&) = delete;

    wl_seat* Seat() const { return seat_; }
    // The compositor's global of that interface, bound at version 1; throws
    // std::runtime_error with `missing` when it offers none.
    void* Bind(const wl_interface& interface, const std::string& missing);
    // Waits until the compositor has handled everything sent so far.
    void Sync();

private:
    void Release();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    // Each interface's name with the registry's name for the first of its kind.
    std::map<std::string, uint32_t> globals_;
};

}  // namespace testsupport
