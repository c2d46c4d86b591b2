/*
 * Lays out several monitors on one X screen for tests. ScreenAround works out how large a virtual
 * screen must be to hold the given heads, and SetHeads then divides a running server's screen into
 * RandR monitors at those places. SetHeads reads the layout back and throws if it differs, so a
 * test never goes on with the wrong monitors.
 */
#include "Heads.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace windowstest {

testsupport::Xvfb::Options ScreenAround(const std::vector<Head>& heads) {
    testsupport::Xvfb::Options options;
    // Starting at 1 x 1 keeps the size positive for an empty list. Heads of 1280x720 at 0,0 and
    // 800x600 at 1280,0 give 2080x720.
    options.Width = options.Height = 1;
    for (const Head& head : heads) {
        options.Width = std::max(options.Width, head.X + head.Width);
        options.Height = std::max(options.Height, head.Y + head.Height);
    }
    return options;
}

void SetHeads(testsupport::XClient& x, const std::vector<Head>& heads) {
    Display* display = x.Raw();
    const Window root = static_cast<Window>(x.Root());
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources || resources->noutput < 1) {
        if (resources)
            XRRFreeScreenResources(resources);
        throw std::runtime_error("the X server shows no RandR output");
    }
    // The id is copied out because the list it stands in is freed next.
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    for (size_t i = 0; i < heads.size(); ++i) {
        const Head& head = heads[i];
        // The output's own monitor, the whole screen, gives way to the first head.
        const bool first = i == 0;
        // Only the first monitor has room for an output; the others are plain rectangles without
        // one.
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, first ? 1 : 0);
        monitor->name = XInternAtom(display, ("HEAD-" + std::to_string(i)).c_str(), False);
        monitor->primary = first;
        monitor->x = head.X;
        monitor->y = head.Y;
        monitor->width = head.Width;
        monitor->height = head.Height;
        // 96 pixels to the inch.
        monitor->mwidth = head.Width * 254 / 960;
        // An inch is 25.4 mm, kept in whole numbers and rounded down: 720 pixels give 190 mm.
        monitor->mheight = head.Height * 254 / 960;
        if (first)
            monitor->outputs[0] = output;
        XRRSetMonitor(display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    x.Sync();
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    // The count must match and each listed monitor must equal some head in place and size; order
    // and names are not compared.
    bool listed = count == static_cast<int>(heads.size());
    for (int i = 0; listed && i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        listed = std::any_of(heads.begin(), heads.end(), [&](const Head& head) {
            return m.x == head.X && m.y == head.Y && m.width == head.Width &&
                   m.height == head.Height;
        });
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    if (!listed)
        throw std::runtime_error("the X server lists " + std::to_string(count) +
                                 " monitors, not the " + std::to_string(heads.size()) +
                                 " heads asked for");
}

}  // namespace windowstest
