// Plain geometry shared by the windowing layer and the class library.
#pragma once

#include <algorithm>

// Integer value types whose operations return new rectangles and never normalize edges, so
// emptiness is a test on the result, not an error.
struct TPoint {
    int X = 0;
    int Y = 0;
};

// Half-open rectangle: Left <= x < Right, Top <= y < Bottom.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    // Disjoint inputs give inverted edges: spans 0-10 and 20-30 yield Left 20, Right 10, Width
    // -10. Check IsEmpty before using the size.
    TRect Intersect(const TRect& o) const {
        return {std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
                std::min(Bottom, o.Bottom)};
    }
    TRect Union(const TRect& o) const {
        // Lets a default TRect start a running sum, as NoteExposed does; otherwise its zeros would
        // stretch the result to the origin.
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
                std::max(Bottom, o.Bottom)};
    }
    // The empty test stops two negative sides from multiplying into a positive area; 1LL widens
    // the product beyond int.
    long long Area() const { return IsEmpty() ? 0 : 1LL * Width() * Height(); }
    bool operator==(const TRect& o) const {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
};

inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}
