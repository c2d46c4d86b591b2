// What every desktop port shares, checked without a desktop: where a window goes and how a
// desktop's modifier bits read as ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "ModifierFlags.h"
#include "WindowPlacement.h"

// Found by the test's printer next to TRect, which lives outside any namespace.
void PrintTo(const TRect& rect, std::ostream* os) {
    *os << "{" << rect.Left << ", " << rect.Top << ", " << rect.Right << ", " << rect.Bottom << "}";
}

namespace {

using platform::AltKey;
using platform::CtrlKey;
using platform::FlagMapping;
using platform::LeftButton;
using platform::MiddleButton;
using platform::RightButton;
using platform::ShiftKey;
using platform::WindowOptions;

// A window asked for, the monitor it goes on, and the client area it must get.
struct PlacementCase {
    const char* Name;
    bool FullScreen;
    bool Dialog;
    TRect Asked;
    TRect Monitor;
    TRect Expected;
};

void PrintTo(const PlacementCase& place, std::ostream* os) {
    *os << place.Name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, ClientAreaLandsWhereTheWindowBelongs) {
    const PlacementCase& place = GetParam();
    WindowOptions options;
    options.FullScreen = place.FullScreen;
    options.Dialog = place.Dialog;
    options.Bounds = place.Asked;
    EXPECT_EQ(platform::ClientPlacement(options, place.Monitor), place.Expected);
}

// A second monitor to the right of a 1920-wide one, and one above and left of the origin.
constexpr TRect Primary{0, 0, 1920, 1080};
constexpr TRect Right{1920, 0, 3200, 1024};
constexpr TRect AboveLeft{-1280, -1024, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        // Full screen covers the monitor whole, wherever it lies, whatever was asked.
        PlacementCase{"FullScreenOnThePrimary", true, false, {10, 10, 50, 50}, Primary, Primary},
        PlacementCase{"FullScreenOnAnOffsetMonitor", true, false, {}, Right, Right},
        PlacementCase{"FullScreenAboveAndLeft", true, false, {}, AboveLeft, AboveLeft},
        PlacementCase{"FullScreenDialogStillCovers", true, true, {0, 0, 300, 100}, Right, Right},
        // A dialog's client area sits in the monitor's middle, rounding toward the top left.
        PlacementCase{
            "DialogCentered", false, true, {0, 0, 320, 180}, Primary, {800, 450, 1120, 630}},
        PlacementCase{
            "DialogOddSizes", false, true, {5, 7, 306, 108}, Primary, {809, 489, 1110, 590}},
        PlacementCase{"DialogOnAnOffsetMonitor",
                      false,
                      true,
                      {0, 0, 400, 200},
                      Right,
                      {2360, 412, 2760, 612}},
        PlacementCase{"DialogAboveAndLeft",
                      false,
                      true,
                      {0, 0, 281, 101},
                      AboveLeft,
                      {-781, -563, -500, -462}},
        PlacementCase{"DialogLargerThanTheMonitor",
                      false,
                      true,
                      {0, 0, 2000, 1200},
                      Primary,
                      {-40, -60, 1960, 1140}},
        // Any other window goes where it asked, at least a pixel a side.
        PlacementCase{
            "WindowWhereItAsked", false, false, {30, 40, 670, 520}, Right, {30, 40, 670, 520}},
        PlacementCase{
            "EmptyWindowGetsAPixel", false, false, {30, 40, 30, 40}, Primary, {30, 40, 31, 41}},
        PlacementCase{
            "InsideOutWindowGetsAPixel", false, false, {30, 40, 20, 10}, Primary, {30, 40, 31, 41}},
        PlacementCase{
            "EmptyDialogGetsAPixelInTheMiddle", false, true, {}, Primary, {959, 539, 960, 540}}),
    [](const auto& info) { return info.param.Name; });

// A desktop whose bits come in another order than our flags, with one far up in a 64-bit
// word and bits of its own that mean nothing to us (lock keys, other buttons).
constexpr FlagMapping DesktopBits[] = {
    {0x1, ShiftKey},     {0x8, AltKey},         {0x4, CtrlKey},
    {0x100, LeftButton}, {0x200, MiddleButton}, {1UL << 40, RightButton},
};

struct BitsCase {
    const char* Name;
    unsigned long State;
    unsigned Expected;
};

void PrintTo(const BitsCase& bits, std::ostream* os) {
    *os << bits.Name;
}

class ModifierBitsTest : public ::testing::TestWithParam<BitsCase> {};

TEST_P(ModifierBitsTest, EachBitSetGivesItsFlag) {
    EXPECT_EQ(platform::FlagsOfBits(GetParam().State, DesktopBits), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModifierBitsTest,
    ::testing::Values(BitsCase{"Nothing", 0, 0}, BitsCase{"ShiftAlone", 0x1, ShiftKey},
                      BitsCase{"AltAlone", 0x8, AltKey}, BitsCase{"CtrlAlone", 0x4, CtrlKey},
                      BitsCase{"ControlAndAlt", 0xC, CtrlKey | AltKey},
                      BitsCase{"MiddleButton", 0x200, MiddleButton},
                      BitsCase{"HighBitButton", 1UL << 40, RightButton},
                      BitsCase{"OtherBitsMeanNothing", 0x2 | 0x10 | 0x400 | (1UL << 41), 0},
                      BitsCase{"OtherBitsBesideShift", 0x2 | 0x1 | 0x1000, ShiftKey},
                      BitsCase{
                          "Everything", ~0UL,
                          ShiftKey | AltKey | CtrlKey | LeftButton | MiddleButton | RightButton}),
    [](const auto& info) { return info.param.Name; });

// Keys asked one by one, as a desktop that reports each key's state on its own.
TEST(ModifierKeysTest, EachHeldKeyGivesItsFlag) {
    constexpr FlagMapping keys[] = {{16, ShiftKey}, {17, CtrlKey}, {18, AltKey}};
    const struct {
        std::vector<unsigned long> Held;
        unsigned Expected;
    } cases[] = {
        {{}, 0},
        {{16}, ShiftKey},
        {{18}, AltKey},
        {{17, 18}, CtrlKey | AltKey},
        {{16, 17, 18}, ShiftKey | CtrlKey | AltKey},
        {{20, 91}, 0},
    };
    for (const auto& c : cases) {
        auto held = [&](unsigned long key) {
            return std::find(c.Held.begin(), c.Held.end(), key) != c.Held.end();
        };
        EXPECT_EQ(platform::FlagsWhere(keys, held), c.Expected) << c.Held.size() << " keys held";
    }
}

}  // namespace
