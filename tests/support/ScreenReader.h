// Reading the saver's screen back as a user sees it, the same way for every desktop: a
// ScreenReader gives the pixels of an area (from the X server, or from a compositor's
// screenshot), and the checks here look at the saver's status line through one, so each
// end-to-end test asks "is the saver up?" with the same rule.
//
// The status line's layout: StatusLineWidth x StatusLineHeight at the bottom of whatever the
// saver takes as its screen, centered (the odd pixel to the right), silver text on black.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "XClient.h"

namespace e2e {

struct Area {
    int X, Y, Width, Height;
};

// Where the program's screen lies on the desktop's: the main monitor's top left corner, or
// where a host's window has the saver draw.
struct Corner {
    int X = 0, Y = 0;
};

// A look at a screen now: the pixels of `area`, 0xRRGGBB row after row, as a user sees them.
using ScreenReader = std::function<std::vector<uint32_t>(const Area&)>;

// A look at `window` (the root window unless named) of the X server, in the window's
// coordinates. It throws when the area is not all inside the window.
ScreenReader ShownOn(testsupport::XClient& x, testsupport::XId window = 0);

// The pixels of `area` of a screen `width` pixels wide.
std::vector<uint32_t> Crop(const std::vector<uint32_t>& screen, int width, const Area& area);

// How many of `pixels` are `color`.
int Count(const std::vector<uint32_t>& pixels, uint32_t color);

// Whether a picture shows: more than a tenth of the pixels not black.
bool Lit(const std::vector<uint32_t>& pixels);

// The picture frames' own areas, where no other frame covers them, and clear of the lines a
// crosshair at the middle of the screen or at its top left corner draws: the frames sit where
// the form puts them, whatever the screen's size.
constexpr Area FrameAreas[3] = {{10, 40, 240, 150}, {262, 254, 238, 106}, {10, 420, 240, 160}};

constexpr uint32_t Silver = 0xC0C0C0;
constexpr int StatusLineWidth = 449, StatusLineHeight = 25;

// The status line on a screen `width` x `height` whose top left corner is at `corner`.
constexpr Area StatusLineOn(int width, int height, Corner corner = {}) {
    return {corner.X + (width - StatusLineWidth) / 2, corner.Y + height - StatusLineHeight,
            StatusLineWidth, StatusLineHeight};
}

// The status line on a 1024 x 768 screen: (1024 - 449) / 2 = 287 from the left.
constexpr Area StatusLineOn1024x768 = StatusLineOn(1024, 768);

// How many silver pixels, the status line's text, `area` shows now.
int SilverIn(const ScreenReader& read, const Area& area);

// Where the status line's text lies on a screen: its silver pixels' extent, and whether every
// pixel of the status line's place is a gray no brighter than silver (its text, drawn
// smoothly, on black) rather than a picture's colors. In the screen's coordinates.
struct StatusLine {
    int Silver = 0;
    int Left = 0, Right = -1, Top = 0, Bottom = -1;  // of the silver pixels
    bool OnlyGrays = false;
    struct {
        int X = 0, Y = 0;
        uint32_t Color = 0;
    } FirstColor;  // the first pixel of another color, for messages
};

// Reads the status line of a screen `width` x `height` at `corner` of what `read` looks at.
// Only the status line's own columns, cut to the screen's: beside it the message may rise
// through the bottom rows of a wide screen. Nothing silver if that cannot be read (the window
// is not, or no longer, of that size).
StatusLine ReadStatusLine(const ScreenReader& read, int width, int height, Corner corner = {});

// The status line is where the saver lays it out for a screen of that size: text in the
// bottom rows, centered, over black. Its text is narrower than the status line, so on a
// screen narrower than that it may be cut on both sides alike.
::testing::AssertionResult StatusLineLaidOutFor(const ScreenReader& read, int width, int height,
                                                Corner corner = {});

}  // namespace e2e
