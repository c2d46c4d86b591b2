// How a full-screen window spreads over a desktop's monitors, the same on every desktop:
// the window itself on the main monitor, a plain black cover on each of the others, so no
// monitor shows the desktop while the window is up.
#pragma once

#include <vector>

#include "Geometry.h"

namespace platform {

struct MonitorLayout {
    // Where the full-screen window goes: the main monitor.
    TRect Main;
    // One rectangle a cover; none repeats Main or lies inside it.
    std::vector<TRect> Covers;
};

// The main one of `count` monitors or outputs as the desktop lists them, the same rule on
// every desktop: `preferred` (the one the desktop calls primary, or the one the user named;
// -1 for none) while `usable(i)` says it can show the window, else the first usable one; -1
// when none is.
template <class Usable>
int MainMonitor(int count, int preferred, Usable usable) {
    if (preferred >= 0 && preferred < count && usable(preferred))
        return preferred;
    for (int i = 0; i < count; ++i)
        if (usable(i))
            return i;
    return -1;
}

// `monitors` as the desktop lists them; `primary` the index of the one it calls primary, or
// -1 when it names none. The main monitor is MainMonitor's, an empty one not usable;
// with no usable monitor at all, `screen` is the main monitor and there are no covers.
// Empty monitors are skipped, a mirror of another is covered once, and a monitor that lies
// inside the main one needs no cover of its own.
MonitorLayout ArrangeMonitors(const std::vector<TRect>& monitors, int primary, const TRect& screen);

// Where a program hosted in another program's window draws, in that window's coordinates:
// the part of the window that lies on the main monitor, so a host window that spans several
// monitors does not split the program's layout across a seam. `window` is in the screen's
// coordinates. A window that does not meet the main monitor is drawn on whole.
TRect HostedArea(const TRect& window, const TRect& main);

}  // namespace platform
