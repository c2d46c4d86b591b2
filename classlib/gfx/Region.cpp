/*
 * Set operations on pixel areas held as rectangles that never overlap. Add and Subtract keep that
 * rule by cutting rectangles into pieces with SubtractRect, and the queries rely on it.
 */
#include "gfx/Region.h"

#include <utility>

void TRegion::Add(const TRect& rect) {
    if (rect.IsEmpty())
        return;
    TRectList pieces;
    pieces.push_back(rect);
    // Only the new rectangle is cut, never the stored ones. With {0,0,10,10} stored, adding
    // {5,0,15,10} appends just {10,0,15,10}.
    for (const TRect& existing : rects_) {
        TRectList remaining;
        for (const TRect& piece : pieces)
            SubtractRect(piece, existing, remaining);
        pieces = std::move(remaining);
        if (pieces.empty())
            return;
    }
    for (const TRect& piece : pieces)
        rects_.push_back(piece);
}

void TRegion::Subtract(const TRect& rect) {
    if (rect.IsEmpty())
        return;
    // Pieces go to a second list because one rectangle can become four, as when the hole lies
    // strictly inside it.
    TRectList remaining;
    for (const TRect& existing : rects_)
        SubtractRect(existing, rect, remaining);
    rects_ = std::move(remaining);
}

TRegion TRegion::Intersect(const TRect& rect) const {
    TRegion result;
    for (const TRect& existing : rects_) {
        TRect cut = existing.Intersect(rect);
        if (!cut.IsEmpty())
            result.rects_.push_back(cut);
    }
    return result;
}

TRegion TRegion::Intersect(const TRegion& other) const {
    TRegion result;
    for (const TRect& a : rects_)
        for (const TRect& b : other.rects_) {
            // Cuts of disjoint rectangles are disjoint too, so they are appended without going
            // through Add.
            TRect cut = a.Intersect(b);
            if (!cut.IsEmpty())
                result.rects_.push_back(cut);
        }
    return result;
}

bool TRegion::Intersects(const TRect& rect) const {
    for (const TRect& existing : rects_)
        if (!existing.Intersect(rect).IsEmpty())
            return true;
    return false;
}

TRect TRegion::Bounds() const {
    TRect bounds;
    for (const TRect& existing : rects_)
        bounds = bounds.Union(existing);
    return bounds;
}

long long TRegion::Area() const {
    long long area = 0;
    // No pixel is counted twice, since the rectangles don't overlap.
    for (const TRect& existing : rects_)
        area += existing.Area();
    return area;
}
