/*
 * Turns one list of heads first into the size of the server's screen, then into RandR monitors on
 * that screen, and reads the monitors back so that a layout the server did not take stops the test
 * here.
 */
#include "Heads.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "RandrMonitors.h"

namespace windowstest {

testsupport::Xvfb::Options ScreenAround(const std::vector<Head>& heads) {
    testsupport::Xvfb::Options options;
    // Grows to the furthest right and bottom edges: 1024x768 at 0,0 beside 640x480 at 1024,0 gives
    // 1664x768. With no heads it stays 1x1.
    options.Width = options.Height = 1;
    for (const Head& head : heads) {
        options.Width = std::max(options.Width, head.X + head.Width);
        options.Height = std::max(options.Height, head.Y + head.Height);
    }
    return options;
}

void SetHeads(testsupport::XClient& x, const std::vector<Head>& heads) {
    testsupport::RandrMonitors randr(x);
    for (size_t i = 0; i < heads.size(); ++i) {
        const Head& head = heads[i];
        // The output's own monitor, the whole screen, gives way to the first head.
        const bool first = i == 0;
        randr.Set("HEAD-" + std::to_string(i), {head.X, head.Y, head.Width, head.Height}, first,
                  first);
    }
    Display* display = x.Raw();
    const Window root = static_cast<Window>(x.Root());
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    // A wrong count skips the loop, so a failed query's null list is never indexed.
    bool listed = count == static_cast<int>(heads.size());
    for (int i = 0; listed && i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        // Matched by place and size alone, in whatever order the server lists them.
        listed = std::any_of(heads.begin(), heads.end(), [&](const Head& head) {
            return m.x == head.X && m.y == head.Y && m.width == head.Width &&
                   m.height == head.Height;
        });
    }
    // Freed ahead of the throw, which needs only the count.
    if (monitors)
        XRRFreeMonitors(monitors);
    if (!listed)
        throw std::runtime_error("the X server lists " + std::to_string(count) +
                                 " monitors, not the " + std::to_string(heads.size()) +
                                 " heads asked for");
}

}  // namespace windowstest
