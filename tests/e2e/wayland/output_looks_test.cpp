// How the Wayland tests look at an output, on shots made here: the status line found by each
// rule only where its silver lies, none on an output smaller than where a rule looks (read
// nothing outside the shot), black all over, and an area of a shot that is not there.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "OutputLooks.h"
#include "ScreenReader.h"
#include "Sway.h"

namespace {

// A black shot with the silver rectangles `silver` on it.
testsupport::Shot ShotOf(int width, int height, const std::vector<e2e::Area>& silver) {
    testsupport::Shot shot{width, height,
                           std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (const e2e::Area& area : silver)
        for (int y = area.Y; y < area.Y + area.Height; ++y)
            for (int x = area.X; x < area.X + area.Width; ++x)
                shot.Pixels[static_cast<size_t>(y) * width + x] = e2e::Silver;
    return shot;
}

struct LookCase {
    const char* Name;
    testsupport::Shot Shot;
    e2e::StatusLineRule Rule;
    bool Shows;
};

void PrintTo(const LookCase& c, std::ostream* out) {
    *out << c.Name;
}

constexpr e2e::Area Place = e2e::StatusLineOn1024x768;  // 287, 743, 449 x 25
constexpr e2e::StatusLineRule InItsPlace{.Width = 1024, .Height = 768};
constexpr e2e::StatusLineRule InTheBottomRows{.BottomRows = 40, .AtLeast = 100};
constexpr e2e::StatusLineRule CentredAlone{
    .BottomRows = 40, .Across = 480, .AtLeast = 100, .NoneBeside = true};

const LookCase LookCases[] = {
    // 101 silver pixels in its place show it, 100 do not.
    {"MoreThanAHundredInItsPlace", ShotOf(1024, 768, {{300, 750, 101, 1}}), InItsPlace, true},
    {"AHundredInItsPlace", ShotOf(1024, 768, {{300, 750, 100, 1}}), InItsPlace, false},
    {"SilverAboveItsPlace", ShotOf(1024, 768, {{300, 700, 200, 1}}), InItsPlace, false},
    {"AnOutputOfAnotherSize", ShotOf(1280, 720, {{400, 710, 200, 1}}), InItsPlace, false},
    // Narrower than the status line: its place lies partly outside the shot.
    {"AnOutputNarrowerThanItsPlace", ShotOf(300, 100, {{0, 90, 300, 1}}),
     e2e::StatusLineRule{.AtLeast = 1}, false},
    {"AHundredInTheBottomRows", ShotOf(800, 600, {{0, 599, 100, 1}}), InTheBottomRows, true},
    {"AnOutputLowerThanTheRows", ShotOf(1280, 20, {{0, 0, 1280, 20}}), InTheBottomRows, false},
    {"CentredAlone", ShotOf(1280, 720, {{500, 700, 200, 1}}), CentredAlone, true},
    {"OnePixelBesideTheCentre", ShotOf(1280, 720, {{500, 700, 200, 1}, {10, 719, 1, 1}}),
     CentredAlone, false},
    // A picture wider than the output, its status line's text half of it right of the
    // centre.
    {"TextRightOfTheCentre", ShotOf(1280, 720, {{500, 700, 200, 1}, {1100, 700, 150, 1}}),
     CentredAlone, false},
};

class StatusLineLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(StatusLineLookTest, FindsTheStatusLineOnlyWhereTheRuleCountsIt) {
    const LookCase& c = GetParam();
    EXPECT_EQ(e2e::ShowsTheStatusLine(c.Shot, c.Rule), c.Shows);
}

INSTANTIATE_TEST_SUITE_P(Shots, StatusLineLookTest, ::testing::ValuesIn(LookCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The crosshair through (900, 650) on a black screen: its lines where they cross nothing else.
testsupport::Shot CrosshairShot(int width, int height) {
    testsupport::Shot shot = ShotOf(width, height, {});
    for (int y = 0; y < height; ++y)
        if (900 < width)
            shot.Pixels[static_cast<size_t>(y) * width + 900] = e2e::CrossOnBlack;
    if (650 < height)
        for (int x = 0; x < width; ++x)
            shot.Pixels[static_cast<size_t>(650) * width + x] = e2e::CrossOnBlack;
    return shot;
}

TEST(OutputLookTest, TheCrosshairsLinesAreReadWhereTheyCrossNothingElse) {
    const testsupport::Shot shot = CrosshairShot(1024, 768);
    EXPECT_TRUE(e2e::ShowsTheCrosshairLinesAt(shot, 900, 650));
    EXPECT_FALSE(e2e::ShowsTheCrosshairLinesAt(shot, 850, 650)) << "no vertical line there";
    EXPECT_FALSE(e2e::ShowsTheCrosshairLinesAt(shot, 900, 600)) << "no horizontal line there";
    // Too small to hold the places read: nothing is read past its pixels.
    EXPECT_FALSE(e2e::ShowsTheCrosshairLinesAt(CrosshairShot(960, 768), 900, 650));
    EXPECT_FALSE(e2e::ShowsTheCrosshairLinesAt(CrosshairShot(1024, 700), 900, 650));
}

TEST(OutputLookTest, AllBlackIsEveryPixelBlack) {
    EXPECT_TRUE(e2e::AllBlack(ShotOf(64, 48, {})));
    EXPECT_FALSE(e2e::AllBlack(ShotOf(64, 48, {{63, 47, 1, 1}})));
}

// An area of a shot that is not there, or reaches past its edge, reads as a color no screen
// shows; one inside reads as its pixels.
TEST(OutputLookTest, AnAreaOfNoShotOrPastItsEdgeIsNoColor) {
    const std::vector<uint32_t> none(6, 0xFFFFFFFF);
    const testsupport::Shot shot = ShotOf(4, 4, {{1, 1, 1, 1}});
    EXPECT_EQ(e2e::Crop(std::nullopt, {0, 0, 3, 2}), none);
    EXPECT_EQ(e2e::Crop(shot, {2, 3, 3, 2}), none);
    EXPECT_EQ(e2e::Crop(shot, {0, 0, 3, 2}), (std::vector<uint32_t>{0, 0, 0, 0, e2e::Silver, 0}));
}

}  // namespace
