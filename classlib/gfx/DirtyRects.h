// Collects the rectangles drawn since the last present and merges them into a short list,
// so a message that touched a few pixels presents only those, in one call.
//
// It also keeps the part of the surface known to be black, in memory and on the screen:
// all of a window's first surface, then everything black filled, less everything drawn
// since. A black fill there changes no pixel, so it writes nothing and presents nothing:
// whole-window repaints of a black window cost only what they change.
#pragma once

#include <vector>

#include "Geometry.h"

class TDirtyRects {
public:
    TDirtyRects();

    // Something was drawn in `rect`.
    void Add(const TRect& rect) {
        AddUnchanged(rect);
        if (!black_.empty() && !rect.IsEmpty())
            Forget(rect);
    }
    // `rect` is to be presented although nothing was drawn there: the screen has lost it.
    void AddUnchanged(const TRect& rect) {
        if (!rect.IsEmpty())
            rects_.push_back(rect);
    }
    bool IsEmpty() const { return rects_.empty(); }
    // The collected rectangles clipped to `bounds` and merged; the collection is emptied.
    // The list stays valid until the next Take.
    const std::vector<TRect>& Take(const TRect& bounds);

    // The surface under `black` is black, in memory and on the screen; empty when that is
    // not known of any of it (a surface that may hold anything).
    void SetBlack(const TRect& black);
    // `rect` is about to be filled black: adds and returns the parts of it that are not
    // black already, which the fill must still write. Valid until the next call.
    const std::vector<TRect>& AddBlackFill(const TRect& rect);

private:
    void Forget(const TRect& drawn);

    // All kept between presents, so their room is reused instead of allocated each time.
    std::vector<TRect> rects_;
    std::vector<TRect> taken_;
    // Disjoint rectangles, at most MaxBlackRects of them (beyond that nothing is known).
    std::vector<TRect> black_;
    std::vector<TRect> scratch_;
    std::vector<TRect> toFill_;
};

// Merges rectangles that overlap or touch where the merged rectangle wastes little area;
// a long list collapses into its bounding box. In place: the list only gets shorter.
void MergeRects(std::vector<TRect>& rects);
