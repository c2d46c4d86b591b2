#include "DirtyRects.h"

#include <cstddef>

namespace {
constexpr size_t MaxRects = 32;

bool Touches(const TRect& a, const TRect& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// Worth merging when the bounding box covers no more than the two rectangles do together
// plus an eighth of their areas: a little overdraw costs less than another rectangle.
bool WorthMerging(const TRect& a, const TRect& b) {
    if (!Touches(a, b))
        return false;
    long long overlap = a.Intersect(b).Area();
    return a.Union(b).Area() <= a.Area() + b.Area() - overlap + (a.Area() + b.Area()) / 8;
}
}  // namespace

void MergeRects(std::vector<TRect>& rects) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (WorthMerging(rects[i], rects[j])) {
                    rects[i] = rects[i].Union(rects[j]);
                    rects.erase(rects.begin() + static_cast<ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    if (rects.size() > MaxRects) {
        TRect bounds;
        for (const TRect& r : rects)
            bounds = bounds.Union(r);
        rects.assign(1, bounds);
    }
}

const std::vector<TRect>& TDirtyRects::Take(const TRect& bounds) {
    taken_.clear();
    for (const TRect& r : rects_) {
        TRect cut = r.Intersect(bounds);
        if (!cut.IsEmpty())
            taken_.push_back(cut);
    }
    rects_.clear();
    MergeRects(taken_);
    return taken_;
}
