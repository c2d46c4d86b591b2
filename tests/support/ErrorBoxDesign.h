// The error box as it was designed, in numbers: where its frame, caption bar, stop icon,
// text and OK button lie and what colors they have. Tests hold a box read back from any
// port against these, so its layout is pinned by something other than the code that draws it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

namespace testsupport {

namespace error_box {

// The window font's lines are 13 pixels high.
constexpr int LineHeight = 13;
// Caption bar 20, margin 16, body (the 32-pixel icon or the text, the taller), margin 16,
// button 23 and 12 below it: 119 for text of one or two lines.
constexpr int HeightOfShortText = 20 + 16 + 32 + 16 + 23 + 12;
// The narrowest box: a short text and caption leave it this wide.
constexpr int MinWidth = 220;
constexpr uint32_t Black = 0x000000, White = 0xFFFFFF, Face = 0xC0C0C0, Navy = 0x000080,
                   Red = 0xFF0000, DarkRed = 0x800000;
// The stop icon: a 32-pixel red disc with a dark rim and a white cross, its corner 16 in from
// the left and below the caption bar's margin.
constexpr int IconLeft = 16, IconTop = 20 + 16, IconSize = 32;
// The text, left of which lie the icon and a gap of 14; a line shorter than the icon is
// centred on it: (32 - 13) / 2 = 9 below the icon's top.
constexpr int TextLeft = IconLeft + IconSize + 14;
constexpr int OneLineTop = IconTop + (IconSize - LineHeight) / 2;
// The OK button: 75 x 23, centred, its bottom 12 above the box's.
constexpr int ButtonWidth = 75, ButtonHeight = 23, ButtonBelow = 12;

}  // namespace error_box

// Whether `box` (0xRRGGBB, `width` pixels a row) shows an error box with a caption and one
// line of text laid out as designed.
inline ::testing::AssertionResult LooksLikeTheDesignedErrorBox(const std::vector<uint32_t>& box,
                                                               int width) {
    using namespace error_box;
    if (width < MinWidth || box.size() != static_cast<size_t>(width) * HeightOfShortText)
        return ::testing::AssertionFailure()
               << "a box of " << width << " x " << box.size() / std::max(width, 1)
               << ", not at least " << MinWidth << " x " << HeightOfShortText;
    const int height = HeightOfShortText;
    auto at = [&](int x, int y) { return box[static_cast<size_t>(y) * width + x]; };
    std::ostringstream wrong;
    auto expect = [&](int x, int y, uint32_t color, const char* what) {
        if (at(x, y) != color)
            wrong << what << " at " << x << "," << y << " is " << std::hex << at(x, y) << " not "
                  << color << std::dec << "; ";
    };
    // A black frame of one pixel.
    for (int x = 0; x < width; ++x) {
        expect(x, 0, Black, "the frame");
        expect(x, height - 1, Black, "the frame");
    }
    for (int y = 0; y < height; ++y) {
        expect(0, y, Black, "the frame");
        expect(width - 1, y, Black, "the frame");
    }
    // The caption bar: navy down to row 19, white text from x 6, navy at its right end.
    int captionInk = 0;
    for (int y = 1; y < 20; ++y)
        for (int x = 1; x < width - 1; ++x) {
            if (at(x, y) == White && x >= 6) {
                ++captionInk;
                continue;
            }
            expect(x, y, Navy, "the caption bar");
        }
    if (captionInk == 0)
        wrong << "no caption; ";
    // The icon: its middle on the cross, a point of the disc off the cross, the rim, and the
    // corner outside the disc on the face.
    const int middle = IconLeft + IconSize / 2 - 1;  // the disc's centre lies at 15.5
    expect(middle, IconTop + 15, White, "the icon's cross");
    expect(middle + 10, IconTop + 15, Red, "the icon's disc");
    expect(IconLeft + 1, IconTop + 15, DarkRed, "the icon's rim");
    expect(IconLeft, IconTop, Face, "the icon's corner");
    // The text: black, only in its own rows right of the icon.
    int textInk = 0;
    for (int y = 20; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
            if (y < height - ButtonBelow - ButtonHeight && at(x, y) == Black) {
                ++textInk;
                if (x < TextLeft || y < OneLineTop || y >= OneLineTop + LineHeight)
                    wrong << "text at " << x << "," << y << " outside its line; ";
            }
    if (textInk == 0)
        wrong << "no text; ";
    // The button: a white top and left edge, a black bottom and right edge, black "OK" inside
    // on the face, and the face around it.
    const int left = (width - ButtonWidth) / 2, top = height - ButtonBelow - ButtonHeight;
    const int right = left + ButtonWidth - 1, bottom = top + ButtonHeight - 1;
    for (int x = left; x < right; ++x) {
        expect(x, top, White, "the button's top edge");
        expect(x, bottom, Black, "the button's bottom edge");
    }
    for (int y = top + 1; y < bottom; ++y) {
        expect(left, y, White, "the button's left edge");
        expect(right, y, Black, "the button's right edge");
    }
    expect(left - 1, top + 10, Face, "the face left of the button");
    expect(right + 1, top + 10, Face, "the face right of the button");
    expect(left + 10, bottom + 1, Face, "the face under the button");
    int okInk = 0;
    for (int y = top + 1; y < bottom; ++y)
        for (int x = left + 1; x < right; ++x) {
            if (at(x, y) == Black)
                ++okInk;
            else
                expect(x, y, Face, "the button's face");
        }
    if (okInk == 0)
        wrong << "no OK on the button; ";
    if (wrong.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong.str().substr(0, 2000);
}

}  // namespace testsupport
