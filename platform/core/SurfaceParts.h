// The parts of a present that fall on a port's pixels. The class library sends a window's
// present clipped to the window already (Platform.h); a port's pixels can still be smaller
// than the window for a while (a host's part, a buffer that could not be had at full size, a
// surface being made again after a resize), and this one rule cuts the parts to them.
#pragma once

#include <vector>

#include "Geometry.h"

namespace platform {

// Calls `each` with every part of `rects` that reaches `area`, cut to it, in order; parts
// that miss it are dropped.
template <class Each>
void ForEachPartOn(const std::vector<TRect>& rects, const TRect& area, Each each) {
    for (const TRect& rect : rects) {
        const TRect cut = rect.Intersect(area);
        if (!cut.IsEmpty())
            each(cut);
    }
}

}  // namespace platform
