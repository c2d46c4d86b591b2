// What every desktop port shares, checked without a desktop: where a window goes.
#include <gtest/gtest.h>

#include <ostream>

#include "WindowPlacement.h"

// Found by the test's printer next to TRect, which lives outside any namespace.
void PrintTo(const TRect& rect, std::ostream* os) {
    *os << "{" << rect.Left << ", " << rect.Top << ", " << rect.Right << ", " << rect.Bottom << "}";
}

namespace {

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

}  // namespace
