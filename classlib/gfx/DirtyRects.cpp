#include "gfx/DirtyRects.h"

#include <algorithm>
#include <cstddef>

#include "gfx/Region.h"

namespace {
constexpr size_t MaxRects = 32;
// Enough for a window with a handful of pictures and lines drawn over its black; past it
// the bookkeeping would cost more than the fills it saves.
constexpr size_t MaxBlackRects = 64;
// How many of them a list grown past MaxBlackRects keeps: room to grow again before the next
// sorting out, which every rectangle drawn over the black would otherwise bring.
constexpr size_t KeptBlackRects = MaxBlackRects / 2;
// A rectangle cut out of MaxBlackRects disjoint ones leaves at most this many pieces, and
// cutting them out of a fill leaves no more either: the lists never grow past it.
constexpr size_t MaxPieces = 4 * MaxBlackRects + 4;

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

// Joins the rectangles of `rects` that lie on top of each other with the same left and right
// edges into one: sorted by edges, neighbours in the order are the ones to join. The
// rectangles are disjoint, so each joined one is still disjoint from the rest.
void JoinColumns(std::vector<TRect>& rects) {
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
        return a.Left != b.Left     ? a.Left < b.Left
               : a.Right != b.Right ? a.Right < b.Right
                                    : a.Top < b.Top;
    });
    size_t kept = 0;
    for (size_t i = 1; i < rects.size(); ++i) {
        TRect& last = rects[kept];
        if (rects[i].Left == last.Left && rects[i].Right == last.Right &&
            rects[i].Top == last.Bottom)
            last.Bottom = rects[i].Bottom;
        else
            rects[++kept] = rects[i];
    }
    rects.resize(kept + 1);
}

// The same for rectangles side by side with the same top and bottom edges.
void JoinRows(std::vector<TRect>& rects) {
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
        return a.Top != b.Top         ? a.Top < b.Top
               : a.Bottom != b.Bottom ? a.Bottom < b.Bottom
                                      : a.Left < b.Left;
    });
    size_t kept = 0;
    for (size_t i = 1; i < rects.size(); ++i) {
        TRect& last = rects[kept];
        if (rects[i].Top == last.Top && rects[i].Bottom == last.Bottom &&
            rects[i].Left == last.Right)
            last.Right = rects[i].Right;
        else
            rects[++kept] = rects[i];
    }
    rects.resize(kept + 1);
}

// Brings the known-black rectangles back to KeptBlackRects once there are more than
// MaxBlackRects: first joins those that make a rectangle together (what text rising a few
// rows at a time cuts into strips), then keeps the largest. Knowing less is always safe, and
// the slivers cost a fill little; forgetting the large black around them would cost a
// whole-window repaint the whole window.
void KeepLargest(std::vector<TRect>& black) {
    if (black.size() <= MaxBlackRects)
        return;
    JoinColumns(black);
    JoinRows(black);
    if (black.size() <= KeptBlackRects)
        return;
    std::nth_element(black.begin(), black.begin() + KeptBlackRects - 1, black.end(),
                     [](const TRect& a, const TRect& b) { return a.Area() > b.Area(); });
    black.resize(KeptBlackRects);
}
}  // namespace

TDirtyRects::TDirtyRects() {
    // The room for the longest lists, once: drawing later allocates nothing.
    black_.reserve(MaxPieces);
    scratch_.reserve(MaxPieces);
    toFill_.reserve(MaxPieces);
    rects_.reserve(MaxPieces);
    taken_.reserve(MaxPieces);
}

void TDirtyRects::SetBlack(const TRect& black) {
    black_.clear();
    if (!black.IsEmpty())
        black_.push_back(black);
}

void TDirtyRects::Forget(const TRect& drawn) {
    scratch_.clear();
    for (const TRect& black : black_)
        SubtractRect(black, drawn, scratch_);
    black_.swap(scratch_);
    KeepLargest(black_);
}

const std::vector<TRect>& TDirtyRects::AddBlackFill(const TRect& rect) {
    toFill_.clear();
    if (rect.IsEmpty())
        return toFill_;
    toFill_.push_back(rect);
    for (const TRect& black : black_) {
        scratch_.clear();
        for (const TRect& piece : toFill_)
            SubtractRect(piece, black, scratch_);
        toFill_.swap(scratch_);
        if (toFill_.empty() || toFill_.size() > MaxBlackRects)
            break;
    }
    if (toFill_.size() > MaxBlackRects) {
        // Too scattered to keep track of: fill all of it, which then joins what is known.
        toFill_.assign(1, rect);
        Forget(rect);
        black_.push_back(rect);
    } else {
        // Disjoint from what was known, so the known part simply grows by them.
        black_.insert(black_.end(), toFill_.begin(), toFill_.end());
    }
    KeepLargest(black_);
    rects_.insert(rects_.end(), toFill_.begin(), toFill_.end());
    return toFill_;
}

void MergeRects(std::vector<TRect>& rects) {
    // Each step merges the first pair worth merging, in the order (i, j), i < j; a merge
    // changes only rects[i], so of the pairs before it only (k, i) can have become worth
    // merging: those are looked at, and the scan goes on from there, with no new pass over
    // the whole list after each merge.
    size_t i = 0;
    while (i < rects.size()) {
        size_t j = i + 1;
        while (j < rects.size() && !WorthMerging(rects[i], rects[j]))
            ++j;
        if (j == rects.size()) {
            ++i;
            continue;
        }
        rects[i] = rects[i].Union(rects[j]);
        rects.erase(rects.begin() + static_cast<ptrdiff_t>(j));
        for (size_t k = 0; k < i;) {
            if (!WorthMerging(rects[k], rects[i])) {
                ++k;
                continue;
            }
            rects[k] = rects[k].Union(rects[i]);
            rects.erase(rects.begin() + static_cast<ptrdiff_t>(i));
            i = k;
            k = 0;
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
