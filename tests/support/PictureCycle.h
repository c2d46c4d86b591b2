// Watching the picture cycle on a screen, whatever reads it: which frame is hidden, in turn,
// and when, for the end-to-end tests of every desktop.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "support/Deadline.h"

namespace testsupport {

// A change of which frame the picture cycle hides.
struct CycleChange {
    int Hidden;  // 0: none; 1 to 3: that frame; -2: more than one
    double AtS;  // seconds after the start the watch is timed from
};
// From the start: all shown for two steps, then Image2, Image3 and Image1 hidden in turn, then
// all shown again.
inline const std::vector<int> ExpectedCycle = {0, 2, 3, 1, 0};

// Which of the three frames show their picture; nothing when the screen could not be read.
using FramesReader = std::function<std::optional<std::array<bool, 3>>()>;

// Follows which frame is hidden, timed from `shown`, until the changes make ExpectedCycle, or
// have gone another way, or a cycle and a half has passed. A state counts once two looks in a
// row agree, as one look may fall between two presents of a step.
inline std::vector<CycleChange> WatchTheCycle(const FramesReader& framesShowing,
                                              std::chrono::steady_clock::time_point shown) {
    std::vector<CycleChange> changes;
    int seen = -1, hidden = -1;
    WaitUntil(
        [&] {
            const auto showing = framesShowing();
            if (!showing)
                return false;
            int now = 0;
            for (size_t i = 0; i < showing->size(); ++i)
                if (!(*showing)[i])
                    now = now == 0 ? static_cast<int>(i) + 1 : -2;
            const bool settled = now == seen;
            seen = now;
            if (settled && now != hidden) {
                const std::chrono::duration<double> at = std::chrono::steady_clock::now() - shown;
                changes.push_back({now, at.count()});
                hidden = now;
            }
            return changes.size() == ExpectedCycle.size() ||
                   (!changes.empty() && changes.back().Hidden != ExpectedCycle[changes.size() - 1]);
        },
        25000, 50);
    return changes;
}

// Holds `changes` to the cycle: ExpectedCycle's frames hidden in turn, the first hidden frame
// two steps of three seconds after the watch's start (as the pictures first showed) and each
// later change about three seconds after the one before; the margins cover the looks.
inline void ExpectTheCycleInOrderAndOnTime(const std::vector<CycleChange>& changes) {
    std::vector<int> order;
    for (const CycleChange& change : changes)
        order.push_back(change.Hidden);
    EXPECT_EQ(order, ExpectedCycle) << "which frame was hidden, in turn (0: none, -2: several)";
    if (order != ExpectedCycle)
        return;
    EXPECT_GT(changes[1].AtS, 4.5);
    EXPECT_LT(changes[1].AtS, 8.0);
    for (size_t i = 2; i < changes.size(); ++i) {
        const double gap = changes[i].AtS - changes[i - 1].AtS;
        EXPECT_GT(gap, 2.5) << "step " << i;
        EXPECT_LT(gap, 4.5) << "step " << i;
    }
}

}  // namespace testsupport
