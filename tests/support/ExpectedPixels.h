// What the end-to-end tests expect the real executable to show on an X server or a
// compositor's output, found by other paths than the one under test:
// - the program run in memory on the headless port: the same class library drawing, but no X
//   server, pixel format or window manager on the way to the screen, so a fault of the X11
//   port or of the window on a real screen shows as a difference;
// - the status line as designed: its readout's characters laid out from the glyph table's
//   bitmaps in the panel's place, so a line drawn elsewhere or with other text differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ScreenReader.h"
#include "XClient.h"

namespace e2e {

struct PointerMove {
    int X, Y;
};

// The screen, 0xRRGGBB row after row, once the first picture step has run (the frames all
// show their pictures, the message is still below the screen and the status line shows its
// designed caption), then after each move of the pointer in turn: the first of the result is
// the screen before any move, the next after the first move, and so on.
std::vector<std::vector<uint32_t>> HeadlessScreens(int width, int height,
                                                   const std::vector<PointerMove>& moves);

// The status line's 449 x 25 pixels once the pointer has moved to `pointer` on a screen
// `screenHeight` high: on the panel's black, in silver, "座標：" and the pointer's place
// counted from the bottom left, then the hint to press; in the window font (13-pixel lines),
// centred across the panel and down it, ink clipped at its edges.
std::vector<uint32_t> DesignedReadout(PointerMove pointer, int screenHeight);

// Waits until `area` of the screen `read` looks at shows `expected`, color for color. If it
// never does, says how many pixels differ and where the first is.
::testing::AssertionResult Shows(const ScreenReader& read, const Area& area,
                                 const std::vector<uint32_t>& expected, int deadlineMs = 10000);

// Waits until each frame's own area of the screen `read` looks at shows its picture as
// `screen`, `width` pixels wide, does, or black: a later picture step may have hidden one
// frame (never more) by the time of a look. The program's screen starts at `corner`.
::testing::AssertionResult FramesShowAsInMemory(const ScreenReader& read,
                                                const std::vector<uint32_t>& screen, int width,
                                                int deadlineMs = 10000, Corner corner = {});

// Waits until `area` of the X server's screen shows `expected` (area's pixels, row after
// row), each color as that server's screen keeps it (XClient::AsShown). If it never does,
// says how many pixels differ and where the first is.
::testing::AssertionResult Shows(testsupport::XClient& x, const Area& area,
                                 const std::vector<uint32_t>& expected, int deadlineMs = 10000);

// Waits until each frame's own area shows its picture as `screen`, `width` pixels wide, does,
// or black: a later picture step may have hidden one frame (never more) by the time of a look.
// The program's screen starts at `corner` of the server's.
::testing::AssertionResult FramesShowAsInMemory(testsupport::XClient& x,
                                                const std::vector<uint32_t>& screen, int width,
                                                int deadlineMs = 10000, Corner corner = {});

}  // namespace e2e
