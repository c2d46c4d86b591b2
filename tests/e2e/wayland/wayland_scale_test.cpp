// The lengths the Wayland port tells a compositor that draws an output at a scale that need
// not be whole, as wp_fractional_scale_v1 gives it in 120ths, and where the pointer falls in
// the program's pixels. No compositor here offers that protocol (sway 1.7 does not), so the
// arithmetic is held to its cases on its own.
#include <gtest/gtest.h>

#include <ostream>

#include "WaylandScale.h"

namespace {

using platform::wl::LogicalLength;
using platform::wl::RealCoordinate;

struct LengthCase {
    const char* Name;
    int Real;
    int Scale120;
    int Logical;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.Name;
}

const LengthCase LengthCases[] = {
    {"WholeScaleOne", 1920, 120, 1920},
    {"WholeScaleTwo", 1920, 240, 960},
    {"OneAndAHalf", 1920, 180, 1280},
    {"OneAndAQuarter", 1280, 150, 1024},
    // 1280 / 1.5 = 853.33: to the nearest unit, and 1366 / 1.5 = 910.67 up.
    {"OneAndAHalfRoundsDown", 1280, 180, 853},
    {"OneAndAHalfRoundsUp", 1366, 180, 911},
    // The error box of the program, 300 real pixels wide, on a 1.75 output.
    {"ABoxAtSevenQuarters", 300, 210, 171},
    {"NoScaleToldKeepsTheLength", 640, 0, 640},
};

class LogicalLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LogicalLengthTest, IsTheRealLengthOverTheScaleToTheNearestUnit) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(LogicalLength(c.Real, c.Scale120), c.Logical);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LogicalLengthTest, ::testing::ValuesIn(LengthCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct PointCase {
    const char* Name;
    double At;
    int Real;
    int Logical;
    int Pixel;
};

void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.Name;
}

const PointCase PointCases[] = {
    {"TheCorner", 0.0, 1920, 1280, 0},
    {"TheMiddle", 640.0, 1920, 1280, 960},
    // The last logical unit's last fraction is the last real pixel, not one past it.
    {"TheLastPixel", 1279.99, 1920, 1280, 1919},
    // Between two real pixels of a unit: the one the place lies on.
    {"InsideAUnit", 100.5, 1920, 1280, 150},
    {"WholeScale", 333.0, 2560, 1280, 666},
    {"NoLogicalSizeYet", 42.7, 1920, 0, 42},
};

class RealCoordinateTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(RealCoordinateTest, IsThePixelUnderTheLogicalPlace) {
    const PointCase& c = GetParam();
    EXPECT_EQ(RealCoordinate(c.At, c.Real, c.Logical), c.Pixel);
}

INSTANTIATE_TEST_SUITE_P(Points, RealCoordinateTest, ::testing::ValuesIn(PointCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
