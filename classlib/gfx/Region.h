// A set of pixels kept as disjoint rectangles: clip areas and invalid areas of windows.
#pragma once

#include "Geometry.h"
#include "gfx/RectList.h"

class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const TRect& rect) { Add(rect); }

    void Add(const TRect& rect);
    void Subtract(const TRect& rect);
    TRegion Intersect(const TRect& rect) const;
    TRegion Intersect(const TRegion& other) const;
    bool Intersects(const TRect& rect) const;
    TRect Bounds() const;
    bool IsEmpty() const { return rects_.empty(); }
    void Clear() { rects_.clear(); }
    const TRectList& Rects() const { return rects_; }
    long long Area() const;

private:
    TRectList rects_;
};

// Appends to `out` the pieces of `rect` that lie outside `hole`, at most four.
template <typename List>
void SubtractRect(const TRect& rect, const TRect& hole, List& out) {
    TRect cut = rect.Intersect(hole);
    if (cut.IsEmpty()) {
        if (!rect.IsEmpty())
            out.push_back(rect);
        return;
    }
    if (rect.Top < cut.Top)
        out.push_back({rect.Left, rect.Top, rect.Right, cut.Top});
    if (cut.Bottom < rect.Bottom)
        out.push_back({rect.Left, cut.Bottom, rect.Right, rect.Bottom});
    if (rect.Left < cut.Left)
        out.push_back({rect.Left, cut.Top, cut.Left, cut.Bottom});
    if (cut.Right < rect.Right)
        out.push_back({cut.Right, cut.Top, rect.Right, cut.Bottom});
}
