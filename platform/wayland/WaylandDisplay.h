// The Wayland port's connection as libwayland gives it: opened with libwayland's own
// messages kept quiet meanwhile, a round trip that gives up at a deadline, and one read of
// the compositor's events beside the program's other waits. Private to the Wayland port.
#pragma once

#include <wayland-client.h>

namespace platform::wl {

// Connects to the compositor WAYLAND_DISPLAY names; nullptr when that fails. What
// libwayland says of a failed connection is dropped, as the port's error names the display;
// what it says later (a protocol error) goes to standard error.
wl_display* Connect();

// What wl_display_roundtrip does, given up `ms` after it starts: true once the compositor has
// answered everything asked before it.
bool RoundTripWithin(wl_display* display, int ms);

// One read of the compositor's events, as libwayland wants it from a program that sleeps on
// more than the connection: what is queued already is dispatched first; then, unless
// `busy()` says there is work at hand, `sleep(fd)` waits until the connection may have
// something (it sends what is buffered first) and whatever came is read and dispatched.
// Reading nothing at all is not an error. False when the connection failed, or the sleep.
template <class Busy, class Sleep>
bool ReadEvents(wl_display* display, Busy busy, Sleep sleep) {
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    if (busy()) {
        wl_display_cancel_read(display);
        return true;
    }
    if (!sleep(wl_display_get_fd(display))) {
        wl_display_cancel_read(display);
        return false;
    }
    return wl_display_read_events(display) >= 0 && wl_display_dispatch_pending(display) >= 0;
}

}  // namespace platform::wl
