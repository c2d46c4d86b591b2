// What one turn of the message loop puts on the screen: everything a message drew, and
// everything it invalidated and the loop then painted, goes out in one present, so the
// screen never shows half of what a message did.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "HeadlessPlatform.h"
#include "Unit1.h"
#include "program/ProgramHarness.h"

namespace {

using namespace program_harness;

constexpr int Width = 1024, Height = 768;
constexpr uint32_t PenPixel = 0x50BB0F;  // the pen color 0x0FBB50 as red, green, blue

// Pixels of `area` on the screen that differ from `before`.
int Changed(const platform::HeadlessWindow& window, const std::vector<uint32_t>& before,
            const TRect& area) {
    TRect rect = area.Intersect({0, 0, Width, Height});
    int count = 0;
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            count += window.ScreenPixel(x, y) != before[static_cast<size_t>(y) * Width + x];
    return count;
}

// One thing that happens to the shown program, and how to see on the screen that all of it
// went out.
struct TurnCase {
    const char* Name;
    std::function<void()> Prepare;  // before the screen is taken as it was
    std::function<void(platform::HeadlessPlatform&)> Act;
    std::function<void(const platform::HeadlessWindow&, const std::vector<uint32_t>&)> Check;
};

void PrintTo(const TurnCase& turn, std::ostream* os) {
    *os << turn.Name;
}

// The crosshair at (300, 400) is on the screen, crossing keeps its color, and the status
// line shows the readout of that point.
void ExpectMoveShown(const platform::HeadlessWindow& window, const std::vector<uint32_t>& before) {
    auto inverted = [&](int x, int y) {
        uint32_t was = before[static_cast<size_t>(y) * Width + x];
        return window.ScreenPixel(x, y) == (~(PenPixel ^ was) & 0xFFFFFF);
    };
    EXPECT_TRUE(inverted(700, 400)) << "the row of the crosshair";
    EXPECT_TRUE(inverted(300, 100)) << "the column of the crosshair";
    EXPECT_EQ(AnsiString(Form1->Panel1->Caption).substr(0, 13), Cp950("座標：300,368"));
    EXPECT_GT(Changed(window, before, Form1->Panel1->BoundsRect()), 0) << "the readout";
}

// The message moved up by one tick's 3 pixels, on the screen.
void ExpectTickShown(const platform::HeadlessWindow& window, const std::vector<uint32_t>& before) {
    EXPECT_EQ(Form1->Label1->Top, 597);
    EXPECT_GT(Changed(window, before, Form1->Label1->BoundsRect()), 0) << "the message";
}

void EnableTicksWithTheMessageAt600() {
    Form1->Timer1->Enabled = true;
    LabelTop = Form1->Label1->Top = 600;
}

class OneTurnOnePresentTest : public ::testing::TestWithParam<TurnCase> {
protected:
    OneTurnOnePresentTest() : desktop_(Width, Height), program_(desktop_) { StopPictureSteps(); }

    platform::HeadlessWindow& Window() { return *desktop_.MainWindow(); }

    platform::HeadlessPlatform desktop_;
    ShownProgram program_;
};

TEST_P(OneTurnOnePresentTest, AllThatTheTurnDrewGoesOutInOnePresent) {
    ASSERT_TRUE(program_.FirstStepRan);
    if (GetParam().Prepare)
        GetParam().Prepare();
    Application->ProcessMessages();
    std::vector<uint32_t> before = ScreenShot(Window());
    Window().ClearPresents();
    GetParam().Act(desktop_);
    Application->ProcessMessages();
    EXPECT_EQ(Window().Presents().size(), 1u);
    GetParam().Check(Window(), before);
    int unpresented = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            unpresented += Window().ScreenPixel(x, y) != Window().SurfacePixel(x, y);
    EXPECT_EQ(unpresented, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, OneTurnOnePresentTest,
    ::testing::Values(
        // The crosshair is drawn at once, the readout when the status line is painted.
        TurnCase{"MouseMove", {}, [](auto& d) { d.PostMouseMove(300, 400); }, ExpectMoveShown},
        TurnCase{"TimerTick", EnableTicksWithTheMessageAt600,
                 [](auto& d) { d.Advance(Form1->Timer1->Interval); }, ExpectTickShown},
        TurnCase{"MouseMoveAndTimerTick", EnableTicksWithTheMessageAt600,
                 [](auto& d) {
                     d.Advance(Form1->Timer1->Interval);
                     d.PostMouseMove(300, 400);
                 },
                 [](const auto& window, const auto& before) {
                     ExpectMoveShown(window, before);
                     ExpectTickShown(window, before);
                 }}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
