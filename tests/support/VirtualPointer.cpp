#include "VirtualPointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <stdexcept>

#include "WaylandConnect.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace testsupport {

VirtualPointer::VirtualPointer(const std::map<std::string, std::string>& environment, int width,
                               int height)
    : width_(width), height_(height) {
    display_ = ConnectToCompositor(environment);
    try {
        const CompositorGlobals globals = ListGlobals(display_);
        registry_ = globals.Registry;
        const auto seat = globals.Names.find(wl_seat_interface.name);
        const auto manager = globals.Names.find(zwlr_virtual_pointer_manager_v1_interface.name);
        if (seat == globals.Names.end() || manager == globals.Names.end())
            throw std::runtime_error("the compositor has no virtual pointers");
        seat_ =
            static_cast<wl_seat*>(wl_registry_bind(registry_, seat->second, &wl_seat_interface, 1));
        manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            registry_, manager->second, &zwlr_virtual_pointer_manager_v1_interface, 1));
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
        Sync();
    } catch (...) {
        Release();
        throw;
    }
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
