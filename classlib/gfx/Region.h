// A set of pixels kept as disjoint rectangles: clip areas and invalid areas of windows.
#pragma once

#include "Geometry.h"
#include "RectList.h"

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

// Pieces of `rect` that lie outside `hole`, at most four.
void SubtractRect(const TRect& rect, const TRect& hole, TRectList& out);
