// A pointer a test drives on a wlroots compositor (sway) through its virtual-pointer
// protocol: moved to a place in the layout of all outputs and pressed there, as a person's
// mouse would be.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "SeatClient.h"

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace testsupport {

class VirtualPointer {
public:
    // Connects with `environment` (XDG_RUNTIME_DIR, WAYLAND_DISPLAY); the layout is
    // `width` x `height`. Throws std::runtime_error when the compositor lacks the protocol.
    VirtualPointer(const std::map<std::string, std::string>& environment, int width, int height);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    void MoveTo(int x, int y);
    // The button (an evdev code: BTN_LEFT, BTN_SIDE, ...) down and up where the pointer is.
    void Click(uint32_t button = 0x110);
    // One notch of the wheel, down, where the pointer is.
    void Scroll();

private:
    SeatClient client_;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    int width_;
    int height_;
    unsigned time_ = 0;
};

}  // namespace testsupport
