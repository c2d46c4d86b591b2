// The saver's drawing, reduced to its shape, for the floor programs: what its first frame
// lights, then its steady rhythm: every 200 ms a 400 x 24 strip (the rising message's size)
// at a new height, every 15th tick (3 s) the whole window. Every color is lit, so a watcher
// of the screen never takes a frame for an empty one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace floorbench {

constexpr int TickMs = 200;
constexpr int WholeEvery = 15;
constexpr int StripWidth = 400;
constexpr int StripHeight = 24;
constexpr int StripLeft = 200;
// How far the strip rises each tick, in pixels.
constexpr int StripStep = 5;

struct Color {
    uint8_t R, G, B;
};

constexpr Color FirstFrame{255, 255, 255};

struct Rect {
    int X, Y, Width, Height;
};

// The parts of the saver's first frame that are not black, on a window of the given size,
// clipped to it: the three pictures where the form places them, and the status line centered
// along the bottom edge. The rising message starts just below the bottom edge, so the first
// frame has none of it.
inline std::vector<Rect> FirstFrameLit(int width, int height) {
    constexpr int PictureWidth = 257, PictureHeight = 217;
    constexpr int StatusWidth = 449, StatusHeight = 25;
    const Rect wanted[] = {
        {0, 32, PictureWidth, PictureHeight},
        {256, 200, PictureWidth, PictureHeight},
        {0, 368, PictureWidth, PictureHeight},
        {(width - StatusWidth) / 2, height - StatusHeight, StatusWidth, StatusHeight},
    };
    std::vector<Rect> lit;
    for (const Rect& rect : wanted) {
        const int left = std::max(rect.X, 0), top = std::max(rect.Y, 0);
        const int right = std::min(rect.X + rect.Width, width);
        const int bottom = std::min(rect.Y + rect.Height, height);
        if (right > left && bottom > top)
            lit.push_back({left, top, right - left, bottom - top});
    }
    return lit;
}

struct Update {
    bool Whole;
    int X, Y, Width, Height;  // the strip; the whole window when Whole
    Color Fill;
};

class Schedule {
public:
    Schedule(int width, int height)
        : width_(width),
          height_(height),
          stripWidth_(std::min(StripWidth, width)),
          stripHeight_(std::min(StripHeight, height)),
          left_(std::clamp(StripLeft, 0, width - stripWidth_)),
          rows_(height - stripHeight_ + 1) {}

    // The next tick's update.
    Update Next() {
        ++tick_;
        if (tick_ % WholeEvery == 0) {
            const Color fill = tick_ % 2 ? Color{64, 64, 160} : Color{160, 64, 64};
            return {true, 0, 0, width_, height_, fill};
        }
        // From the bottom upwards, as the message rises, and round again from the bottom.
        const int top = rows_ - 1 - (tick_ % rows_) * StripStep % rows_;
        const auto shade = static_cast<uint8_t>(128 + tick_ % 128);
        return {false, left_, top, stripWidth_, stripHeight_, Color{32, shade, 32}};
    }

private:
    int width_, height_;
    int stripWidth_, stripHeight_;
    int left_;
    int rows_;  // the heights the strip can take
    int tick_ = 0;
};

}  // namespace floorbench
