/*
 * Drives one virtual pointer over a Wayland connection. Each action sends its requests, closes
 * them with a frame, which groups them into one logical pointer event, and ends with a Sync of the
 * connection. The timestamps are a plain counter raised once per timed request, not a clock.
 */
#include "VirtualPointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace testsupport {

VirtualPointer::VirtualPointer(const std::map<std::string, std::string>& environment, int width,
                               int height)
    : client_(environment), width_(width), height_(height) {
    manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(client_.Bind(
        zwlr_virtual_pointer_manager_v1_interface, "the compositor has no virtual pointers"));
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, client_.Seat());
    client_.Sync();
}

VirtualPointer::~VirtualPointer() {
    // The pointer goes before its manager, and both before client_, which as a member outlives
    // this body.
    zwlr_virtual_pointer_v1_destroy(pointer_);
    zwlr_virtual_pointer_manager_v1_destroy(manager_);
}

void VirtualPointer::MoveTo(int x, int y) {
    // The position counts as a fraction of the extent: with a width of 2560, x = 640 lands a
    // quarter of the way across the layout.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, ++time_, static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y), static_cast<uint32_t>(width_),
                                            static_cast<uint32_t>(height_));
    zwlr_virtual_pointer_v1_frame(pointer_);
    client_.Sync();
}

static_assert(BTN_LEFT == 0x110, "the default button of Click");

void VirtualPointer::Click(uint32_t button) {
    // Press and release get a frame and a timestamp each, so a first click sends 1 and 2 as two
    // separate events.
    for (auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(pointer_, ++time_, button, state);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }
    client_.Sync();
}

void VirtualPointer::Scroll() {
    zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(pointer_, ++time_, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                          wl_fixed_from_int(15), 1);
    zwlr_virtual_pointer_v1_frame(pointer_);
    zwlr_virtual_pointer_v1_axis_stop(pointer_, ++time_, WL_POINTER_AXIS_VERTICAL_SCROLL);
    zwlr_virtual_pointer_v1_frame(pointer_);
    client_.Sync();
}

}  // namespace testsupport
