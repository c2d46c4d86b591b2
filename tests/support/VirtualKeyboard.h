// A keyboard a test types on, on a compositor with the virtual-keyboard protocol (sway): its
// keys go where the compositor sends a person's, with a US layout.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "SeatClient.h"

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace testsupport {

class VirtualKeyboard {
public:
    // Connects with `environment` (XDG_RUNTIME_DIR, WAYLAND_DISPLAY). Throws
    // std::runtime_error when the compositor lacks the protocol.
    explicit VirtualKeyboard(const std::map<std::string, std::string>& environment);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // The key down and up; `code` is its evdev code (KEY_ENTER, ...).
    void Tap(uint32_t code);

private:
    SeatClient client_;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    uint32_t time_ = 0;
};

}  // namespace testsupport
