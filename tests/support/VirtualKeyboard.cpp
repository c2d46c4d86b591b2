/*
 * Types keys into a compositor through a virtual keyboard made on the seat of its own client
 * connection. The constructor binds the manager, creates the keyboard and gives it a keymap, which
 * has to come before the first key; Tap then sends a press and a release.
 */
#include "VirtualKeyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <stdexcept>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace testsupport {

namespace {

// The compositor compiles it with the system's XKB data, as it would a keyboard's own.
constexpr char Keymap[] = R"keymap(xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
)keymap";

void SendKeymap(zwp_virtual_keyboard_v1* keyboard) {
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    // The size counts the string's closing null byte, which goes into the file and into the
    // announced length alike.
    if (fd < 0 || write(fd, Keymap, sizeof Keymap) != static_cast<ssize_t>(sizeof Keymap)) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("cannot hand the compositor a keymap");
    }
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof Keymap);
    // libwayland queues a duplicate of the descriptor, so ours can be closed before the request is
    // sent.
    close(fd);
}

}  // namespace

VirtualKeyboard::VirtualKeyboard(const std::map<std::string, std::string>& environment)
    : client_(environment) {
    manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(client_.Bind(
        zwp_virtual_keyboard_manager_v1_interface, "the compositor has no virtual keyboards"));
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, client_.Seat());
    // If this fails the destructor will not run, so both objects are destroyed here, while client_
    // still exists.
    try {
        SendKeymap(keyboard_);
        client_.Sync();
    } catch (...) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        zwp_virtual_keyboard_manager_v1_destroy(manager_);
        throw;
    }
}

VirtualKeyboard::~VirtualKeyboard() {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    zwp_virtual_keyboard_manager_v1_destroy(manager_);
}

// The evdev code, which the compositor reads through the keymap (XKB numbers keys 8 above).
void VirtualKeyboard::Tap(uint32_t code) {
    // The stamps are a counter, not a clock: the first tap sends 1 and 2, the next 3 and 4.
    for (auto state : {WL_KEYBOARD_KEY_STATE_PRESSED, WL_KEYBOARD_KEY_STATE_RELEASED})
        zwp_virtual_keyboard_v1_key(keyboard_, ++time_, code, state);
    client_.Sync();
}

}  // namespace testsupport
