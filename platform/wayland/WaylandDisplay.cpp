#include "WaylandDisplay.h"

#include <poll.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "EventWait.h"
#include "WakeUp.h"

namespace platform::wl {

namespace {

bool connecting = false;

void LogMessage(const char* format, va_list arguments) {
    if (!connecting)
        std::vfprintf(stderr, format, arguments);
}

void NoteDone(void* data, wl_callback* callback, uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener doneListener = {&NoteDone};

}  // namespace

wl_display* Connect() {
    wl_log_set_handler_client(&LogMessage);
    connecting = true;
    wl_display* display = wl_display_connect(nullptr);
    connecting = false;
    return display;
}

bool RoundTripWithin(wl_display* display, int ms) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &doneListener, &done);
    const Deadline deadline(MonotonicMs(), ms);
    for (bool failed = false; !done && !failed;) {
        const int left = deadline.LeftMs(MonotonicMs());
        if (left == 0)
            break;
        failed = !ReadEvents(
            display, [&done] { return done; },
            [display, left](int fd) {
                wl_display_flush(display);
                pollfd ready{fd, POLLIN, 0};
                return poll(&ready, 1, left) >= 0 || errno == EINTR;
            });
    }
    if (!done)
        wl_callback_destroy(callback);
    return done;
}

}  // namespace platform::wl
