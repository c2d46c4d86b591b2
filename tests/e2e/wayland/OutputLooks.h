// Looks at a Wayland compositor's outputs the way a user sees them, for the end-to-end tests
// on sway and cage: an output's screenshot, or nothing while it cannot be read; its pixels as
// a ScreenReader; whether it shows the saver's status line or is covered black all over; and
// the wait until the saver is up. A test names how it looks for the status line (where it
// counts the silver, how much of it, on an output of which size), since each holds the saver
// to its own rule there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScreenReader.h"
#include "Sway.h"

namespace e2e {

// The output's pixels now, or nothing while it cannot be read (not there yet, or any longer).
// `Compositor` is one whose Screenshot(output) throws std::runtime_error then (Sway, Cage).
template <class Compositor>
std::optional<testsupport::Shot> Look(const Compositor& compositor, const std::string& output) {
    try {
        return compositor.Screenshot(output);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// The pixels of `area` of `shot`; a shot too small for it, or none, reads as a color no
// screen shows, so it differs from every expected picture.
std::vector<uint32_t> Crop(const std::optional<testsupport::Shot>& shot, const Area& area);

// The output as a user sees it, one screenshot a look.
ScreenReader OnOutput(const testsupport::Sway& sway, const std::string& output);

// How a test looks for the saver's status line on an output.
struct StatusLineRule {
    // Where the silver is counted: the status line's own place on the output (0), or this
    // many rows at the bottom, across the output's width or, with Across, that many columns
    // centered on it.
    int BottomRows = 0;
    int Across = 0;
    // How many silver pixels there show it.
    int AtLeast = 101;
    // Whether the silver must be there alone: none in the bottom rows beside the columns
    // counted (a status line centered on the output, not on a picture wider than it).
    bool NoneBeside = false;
    // The output's size it must have; 0 for any width or height.
    int Width = 0, Height = 0;
};

// Whether `shot` shows the status line by `rule`.
bool ShowsTheStatusLine(const testsupport::Shot& shot, const StatusLineRule& rule);

bool AllBlack(const testsupport::Shot& shot);

// The crosshair's color where it crosses black.
constexpr uint32_t CrossOnBlack = 0xAF44F0;

// The crosshair's lines through (x, y), read where they cross nothing else on a screen the
// size of the X tests' (1024 x 768): right of the frames, clear of the message's columns and
// above the status line. False on a shot too small to hold those places.
bool ShowsTheCrosshairLinesAt(const testsupport::Shot& shot, int x, int y);

// What `shot` shows, for messages: its size, and the status line by `rule`, black all over,
// or neither.
std::string Describe(const std::optional<testsupport::Shot>& shot, const StatusLineRule& rule);

// Waits up to deadlineMs, a look every pollMs, until the status line is up by `rule` on the
// output `main` and, unless `cover` is empty, the output `cover` is black all over.
::testing::AssertionResult WaitForSaver(const testsupport::Sway& sway, const std::string& main,
                                        const std::string& cover, const StatusLineRule& rule,
                                        int deadlineMs, int pollMs);

}  // namespace e2e
