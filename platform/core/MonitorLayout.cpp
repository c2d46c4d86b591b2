/*
 * Picks the monitor for the full-screen window, lists the others that need a cover, and cuts a
 * host's window to its part on the main monitor.
 */
#include "MonitorLayout.h"

#include <algorithm>

namespace platform {

namespace {

bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Intersect(outer) == inner;
}

}  // namespace

MonitorLayout ArrangeMonitors(const std::vector<TRect>& monitors, int primary,
                              const TRect& screen) {
    MonitorLayout layout;
    const int main = MainMonitor(static_cast<int>(monitors.size()), primary,
                                 [&monitors](int i) { return !monitors[i].IsEmpty(); });
    if (main < 0) {
        layout.Main = screen;
        return layout;
    }
    layout.Main = monitors[main];
    for (const TRect& monitor : monitors) {
        if (monitor.IsEmpty() || Inside(monitor, layout.Main))
            continue;
        // A mirror has exactly the same rectangle, so equality finds it; monitors that only partly
        // overlap each get a cover.
        if (std::find(layout.Covers.begin(), layout.Covers.end(), monitor) == layout.Covers.end())
            layout.Covers.push_back(monitor);
    }
    return layout;
}

TRect HostedArea(const TRect& window, const TRect& main) {
    const TRect part = window.Intersect(main);
    const TRect whole = window.Offset(-window.Left, -window.Top);
    if (part.IsEmpty())
        return whole;
    // A window from 1800 to 2200 across, on a main monitor ending at 1920, gives 0 to 120.
    return part.Offset(-window.Left, -window.Top);
}

}  // namespace platform
