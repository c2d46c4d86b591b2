// Collects the rectangles drawn since the last present and merges them into a short list,
// so a message that touched a few pixels presents only those, in one call.
#pragma once

#include <vector>

#include "Geometry.h"

class TDirtyRects {
public:
    void Add(const TRect& rect) {
        if (!rect.IsEmpty())
            rects_.push_back(rect);
    }
    bool IsEmpty() const { return rects_.empty(); }
    // The collected rectangles clipped to `bounds` and merged; the collection is emptied.
    // The list stays valid until the next Take.
    const std::vector<TRect>& Take(const TRect& bounds);

private:
    // Both kept between presents, so their room is reused instead of allocated each time.
    std::vector<TRect> rects_;
    std::vector<TRect> taken_;
};

// Merges rectangles that overlap or touch where the merged rectangle wastes little area;
// a long list collapses into its bounding box. In place: the list only gets shorter.
void MergeRects(std::vector<TRect>& rects);
