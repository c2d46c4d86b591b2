#include "Region.h"

#include <utility>

void SubtractRect(const TRect& rect, const TRect& hole, TRectList& out) {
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

void TRegion::Add(const TRect& rect) {
    if (rect.IsEmpty())
        return;
    TRectList pieces;
    pieces.push_back(rect);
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
    for (const TRect& existing : rects_)
        area += existing.Area();
    return area;
}
