#include "VirtualKeyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <stdexcept>

#include "WaylandConnect.h"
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
    if (fd < 0 || write(fd, Keymap, sizeof Keymap) != static_cast<ssize_t>(sizeof Keymap)) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("cannot hand the compositor a keymap");
    }
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof Keymap);
    close(fd);
}

}  // namespace

VirtualKeyboard::VirtualKeyboard(const std::map<std::string, std::string>& environment) {
    display_ = ConnectToCompositor(environment);
    try {
        const CompositorGlobals globals = ListGlobals(display_);
        registry_ = globals.Registry;
        const auto seat = globals.Names.find(wl_seat_interface.name);
        const auto manager = globals.Names.find(zwp_virtual_keyboard_manager_v1_interface.name);
        if (seat == globals.Names.end() || manager == globals.Names.end())
            throw std::runtime_error("the compositor has no virtual keyboards");
        seat_ =
            static_cast<wl_seat*>(wl_registry_bind(registry_, seat->second, &wl_seat_interface, 1));
        manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(wl_registry_bind(
            registry_, manager->second, &zwp_virtual_keyboard_manager_v1_interface, 1));
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
        SendKeymap(keyboard_);
        Sync();
    } catch (...) {
        Release();
        throw;
    }
}

VirtualKeyboard::~VirtualKeyboard() {
    Release();
}

void VirtualKeyboard::Release() {
    if (keyboard_)
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (manager_)
        zwp_virtual_keyboard_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
    keyboard_ = nullptr;
    manager_ = nullptr;
    seat_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}

void VirtualKeyboard::Sync() {
    if (wl_display_roundtrip(display_) < 0)
        throw std::runtime_error("the compositor hung up");
}

// The evdev code, which the compositor reads through the keymap (XKB numbers keys 8 above).
void VirtualKeyboard::Tap(uint32_t code) {
    for (auto state : {WL_KEYBOARD_KEY_STATE_PRESSED, WL_KEYBOARD_KEY_STATE_RELEASED})
        zwp_virtual_keyboard_v1_key(keyboard_, ++time_, code, state);
    Sync();
}

}  // namespace testsupport
