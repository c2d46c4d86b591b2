// The pace of the rising message as a screen shows it: 3 pixels a tick, a tick every 200 ms.
// The same measure holds for the saver on any port, read back through the X server or a
// compositor's screenshots.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "XClient.h"
#include "support/Deadline.h"

namespace testsupport {

// A look at the screen now: the pixels of the `width` x `height` area at (`left`, `top`),
// 0xRRGGBB row after row; empty while the screen cannot be read.
using BandReader = std::function<std::vector<uint32_t>(int left, int top, int width, int height)>;

inline BandReader OnRoot(XClient& x) {
    return [&x](int left, int top, int width, int height) {
        return x.GetImage(x.Root(), left, top, width, height).Pixels;
    };
}

// The topmost row of lime, the message's color, in the screen's columns from `left`, `width`
// wide, above row `bottom`; -1 when none shows. `near`, a row it was at a moment ago, lets a
// look read only the rows just around it (the message rises a few pixels between two looks),
// so looks come often and each sees the screen at one moment.
inline int MessageTop(const BandReader& read, int left, int width, int bottom, int near = -1) {
    constexpr uint32_t Lime = 0x00FF00;
    if (near >= 0) {
        const int from = std::max(0, near - 30), to = std::min(bottom, near + 4);
        const std::vector<uint32_t> band = read(left, from, width, to - from);
        const auto lime = std::find(band.begin(), band.end(), Lime);
        const int row = from + static_cast<int>(lime - band.begin()) / width;
        // Lime in the band's top row may go on above it: then every row is read.
        if (lime != band.end() && (row > from || from == 0))
            return row;
    }
    const std::vector<uint32_t> all = read(left, 0, width, bottom);
    const auto lime = std::find(all.begin(), all.end(), Lime);
    return lime == all.end() ? -1 : static_cast<int>(lime - all.begin()) / width;
}

inline int MessageTop(XClient& x, int left, int width, int bottom, int near = -1) {
    return MessageTop(OnRoot(x), left, width, bottom, near);
}

// Watches the message's topmost row in the screen's columns from `left`, `width` wide, above
// row `bottom` (MessageTop) over a dozen of its rises, and holds them to the pace:
// - every rise is a whole number of 3-pixel steps, and most are exactly one (a look comes
//   every few milliseconds, so two ticks between looks happen only when the machine stalls
//   the test);
// - the median time between two rises of one step each is 200 ms. Each rise is timed as the
//   look that first sees it begins, a few milliseconds at most after the tick, so one
//   interval is off by about that much either way. A busy machine can only make a tick late,
//   never early (the next counts from when one fired), so load pushes intervals up: the lower
//   bound is close, and the upper one leaves room for late ticks yet lies well under 250 ms,
//   a tick a quarter slower.
// A message out of sight ends the watch as a failure.
inline ::testing::AssertionResult RisesThreePixelsEveryTwoHundredMs(const BandReader& x, int left,
                                                                    int width, int bottom) {
    constexpr size_t Rises = 12;
    constexpr int Step = 3;
    constexpr double LowestMs = 185, HighestMs = 230;
    struct Rise {
        double AtMs;
        int Pixels;
    };
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::vector<Rise> rises;
    int last = MessageTop(x, left, width, bottom), now = last;
    // Long enough for a dozen ticks on the busiest machine; a stopped message fails here.
    WaitUntil(
        [&] {
            // Timed as the look begins: the tick came before the screen was read.
            const std::chrono::duration<double, std::milli> at = Clock::now() - start;
            now = MessageTop(x, left, width, bottom, last);
            if (now < 0)
                return true;
            if (now != last) {
                rises.push_back({at.count(), last - now});
                last = now;
            }
            return rises.size() == Rises;
        },
        15000, 2);
    if (last < 0 || now < 0)
        return ::testing::AssertionFailure() << "the message went out of sight";
    if (rises.size() < Rises)
        return ::testing::AssertionFailure()
               << "the message rose " << rises.size() << " times in 15 s, not " << Rises;

    std::vector<double> intervals;
    int single = 0;
    for (size_t i = 0; i < rises.size(); ++i) {
        if (rises[i].Pixels <= 0 || rises[i].Pixels % Step != 0)
            return ::testing::AssertionFailure()
                   << "rise " << i + 1 << " was " << rises[i].Pixels << " pixels, not a whole "
                   << "number of " << Step << "-pixel steps";
        if (rises[i].Pixels == Step) {
            ++single;
            if (i > 0 && rises[i - 1].Pixels == Step)
                intervals.push_back(rises[i].AtMs - rises[i - 1].AtMs);
        }
    }
    if (single * 2 <= static_cast<int>(Rises))
        return ::testing::AssertionFailure() << "only " << single << " of " << Rises
                                             << " rises were one step of " << Step << " pixels";
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    ::testing::AssertionResult result = median >= LowestMs && median <= HighestMs
                                            ? ::testing::AssertionSuccess()
                                            : ::testing::AssertionFailure();
    result << "the median of " << intervals.size() << " intervals between one-step rises is "
           << median << " ms, for a tick every 200 ms (" << LowestMs << " to " << HighestMs
           << "); all of them:";
    for (double interval : intervals)
        result << " " << static_cast<int>(interval + 0.5);
    return result;
}

inline ::testing::AssertionResult RisesThreePixelsEveryTwoHundredMs(XClient& x, int left, int width,
                                                                    int bottom) {
    return RisesThreePixelsEveryTwoHundredMs(OnRoot(x), left, width, bottom);
}

// Watches the message leave the top of a short screen and come back: gone once no lime has
// shown in its column for a tenth of a second (a look may fall between two presents, never for
// that long), then back within five seconds. `top` reads the topmost row of lime (-1: none);
// `back` is where it was first seen again.
inline ::testing::AssertionResult LeavesTheTopAndComesBack(const std::function<int()>& top,
                                                           int& back) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> emptySince;
    if (!WaitUntil(
            [&] {
                if (top() >= 0)
                    emptySince.reset();
                else if (!emptySince)
                    emptySince = Clock::now();
                return emptySince && Clock::now() - *emptySince >= std::chrono::milliseconds(100);
            },
            45000, 2))
        return ::testing::AssertionFailure() << "the message never left the top";
    back = -1;
    if (!WaitUntil([&] { return (back = top()) >= 0; }, 5000, 2))
        return ::testing::AssertionFailure() << "the message did not come back";
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
