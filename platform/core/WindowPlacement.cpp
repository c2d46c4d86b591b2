/*
 * Chooses between the monitor, a centred box and the requested position.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace platform {

TRect ClientPlacement(const WindowOptions& options, const TRect& monitor) {
    if (options.FullScreen)
        return monitor;
    const int width = std::max(1, options.Bounds.Width());
    const int height = std::max(1, options.Bounds.Height());
    // A dialog 400 wide on a monitor 1920 wide starting at 1920 gets its left edge at 1920 + 760 =
    // 2680.
    if (options.Dialog)
        return Bounds(monitor.Left + (monitor.Width() - width) / 2,
                      monitor.Top + (monitor.Height() - height) / 2, width, height);
    return Bounds(options.Bounds.Left, options.Bounds.Top, width, height);
}

}  // namespace platform
