// Where the saver's status line lies in a window of the X server, read back as pixels, for
// the tests that run it in a host's window. Its layout: the status line StatusHeight rows
// high and StatusWidth wide, centered on the bottom of whatever the saver takes as its
// screen, silver text on black.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "XClient.h"

namespace hostedtest {

using testsupport::XId;
using testsupport::XPixels;

constexpr uint32_t Silver = 0xC0C0C0;
constexpr int StatusHeight = 25, StatusWidth = 449;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a picture shows: more than a tenth of the pixels not black.
inline bool Lit(const XPixels& pixels) {
    const auto dark = std::count(pixels.Pixels.begin(), pixels.Pixels.end(), 0u);
    return pixels.Width > 0 &&
           static_cast<size_t>(dark) < pixels.Pixels.size() - pixels.Pixels.size() / 10;
}

// Where the status line's text lies in a window: its silver pixels' extent, and whether
// every pixel of the status line's place is a gray no brighter than silver (its text, drawn
// smoothly, on black) rather than a picture's colors.
struct StatusLine {
    int Silver = 0;
    int Left = 0, Right = -1, Top = 0, Bottom = -1;  // of the silver pixels
    bool OnlyGrays = false;
    struct {
        int X = 0, Y = 0;
        uint32_t Color = 0;
    } FirstColor;  // the first pixel of another color, for messages
};

// The saver's screen is `width` x `height` at `originX`, `originY` of the window; what is
// read is in the screen's coordinates.
inline StatusLine ReadStatusLine(testsupport::XClient& x, XId window, int width, int height,
                                 int originX = 0, int originY = 0) {
    StatusLine line;
    // Only the status line's own columns: beside it the message may rise through the
    // bottom rows of a wide window.
    const int left = std::max(0, (width - StatusWidth) / 2);
    const int right = std::min(width, (width - StatusWidth) / 2 + StatusWidth);
    XPixels pixels;
    try {
        pixels = x.GetImage(window, originX + left, originY + height - StatusHeight, right - left,
                            StatusHeight);
    } catch (const std::exception&) {
        return line;  // the window is not (yet) of that size
    }
    line.OnlyGrays = true;
    line.Left = width;
    line.Top = height;
    for (int py = 0; py < pixels.Height; ++py) {
        for (int px = 0; px < pixels.Width; ++px) {
            const uint32_t p = pixels.At(px, py);
            const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            const bool gray = r == g && g == b && r <= 0xC0;
            if (!gray && line.OnlyGrays)
                line.FirstColor = {left + px, height - StatusHeight + py, p};
            line.OnlyGrays = line.OnlyGrays && gray;
            if (p != Silver)
                continue;
            ++line.Silver;
            line.Left = std::min(line.Left, left + px);
            line.Right = std::max(line.Right, left + px);
            line.Top = std::min(line.Top, height - StatusHeight + py);
            line.Bottom = std::max(line.Bottom, height - StatusHeight + py);
        }
    }
    return line;
}

// The status line is where the saver lays it out for a screen of that size: text in the
// bottom rows, centered, over black. Its text is narrower than the status line, so on a
// window narrower than that it may be cut on both sides alike. The screen lies at `originX`,
// `originY` of the window.
inline ::testing::AssertionResult StatusLineLaidOutFor(testsupport::XClient& x, XId window,
                                                       int width, int height, int originX = 0,
                                                       int originY = 0) {
    const StatusLine line = ReadStatusLine(x, window, width, height, originX, originY);
    if (line.Silver < 100)
        return ::testing::AssertionFailure() << "only " << line.Silver << " silver pixels in the "
                                             << "bottom " << StatusHeight << " rows";
    if (!line.OnlyGrays)
        return ::testing::AssertionFailure()
               << "colors other than the text's in the bottom rows: " << std::hex
               << line.FirstColor.Color << std::dec << " at " << line.FirstColor.X << ","
               << line.FirstColor.Y;
    // The ink's extent, not the text's advance: it sits up to a few pixels off center.
    const int center2 = line.Left + line.Right;  // twice the ink's center
    if (center2 < width - 12 || center2 > width + 12)
        return ::testing::AssertionFailure() << "text from x " << line.Left << " to " << line.Right
                                             << ", not centered on " << width;
    return ::testing::AssertionSuccess();
}

}  // namespace hostedtest
