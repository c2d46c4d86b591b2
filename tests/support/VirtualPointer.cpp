#include "VirtualPointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace testsupport {

namespace {

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* found = static_cast<std::pair<wl_seat**, zwlr_virtual_pointer_manager_v1**>*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !*found->first)
        *found->first =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        *found->second = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {&Global, &GlobalRemove};

// libwayland reads the socket's place from the environment only.
wl_display* Connect(const std::map<std::string, std::string>& environment) {
    const auto runtime = environment.find("XDG_RUNTIME_DIR");
    const auto socket = environment.find("WAYLAND_DISPLAY");
    if (runtime == environment.end() || socket == environment.end())
        throw std::runtime_error("no Wayland display given");
    return wl_display_connect((runtime->second + "/" + socket->second).c_str());
}

}  // namespace

VirtualPointer::VirtualPointer(const std::map<std::string, std::string>& environment, int width,
                               int height)
    : width_(width), height_(height) {
    display_ = Connect(environment);
    if (!display_)
        throw std::runtime_error("cannot connect to the compositor");
    registry_ = wl_display_get_registry(display_);
    std::pair<wl_seat**, zwlr_virtual_pointer_manager_v1**> found{&seat_, &manager_};
    wl_registry_add_listener(registry_, &registryListener, &found);
    wl_display_roundtrip(display_);
    if (!manager_) {
        Release();
        throw std::runtime_error("the compositor has no virtual pointers");
    }
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    Sync();
}

VirtualPointer::~VirtualPointer() {
    Release();
}

void VirtualPointer::Release() {
    if (pointer_)
        zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_)
        zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
    pointer_ = nullptr;
    manager_ = nullptr;
    seat_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}

void VirtualPointer::Sync() {
    if (wl_display_roundtrip(display_) < 0)
        throw std::runtime_error("the compositor hung up");
}

void VirtualPointer::MoveTo(int x, int y) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, ++time_, static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y), static_cast<uint32_t>(width_),
                                            static_cast<uint32_t>(height_));
    zwlr_virtual_pointer_v1_frame(pointer_);
    Sync();
}

void VirtualPointer::Click() {
    for (auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(pointer_, ++time_, BTN_LEFT, state);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }
    Sync();
}

}  // namespace testsupport
