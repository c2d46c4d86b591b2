// The saver on weston with two outputs, one of which goes: weston's X11 backend on a private
// Xvfb shows each output in an X window of its own, closing that window takes the output
// away, and what the output left shows is read from its window's pixels. weston takes full
// screen from the toplevels on the outputs that stay when another one goes; the output left
// must still show the saver, full screen, over weston's desktop and panel.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ExpectedPixels.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "Weston.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;
using testsupport::XClient;

constexpr int Width = 1024, Height = 768;
constexpr e2e::Area StatusLine = e2e::StatusLineOn1024x768;
// Where weston's panel lies on a desktop of its own: black on the saver's screen, clear of
// the frames and of the lines a crosshair in the middle draws.
constexpr e2e::Area PanelCorner = {0, 0, 256, 32};
constexpr e2e::PointerMove Middle = {Width / 2, Height / 2};
constexpr int ReadyDeadlineMs = 20000;

std::string OutputWindow(int output) {
    return "Weston Compositor - screen" + std::to_string(output);
}

struct OutputGoes {
    const char* Name;
    int Removed;  // weston's output whose window is closed
    int Left;
};

void PrintTo(const OutputGoes& goes, std::ostream* out) {
    *out << goes.Name << " (screen" << goes.Removed << " goes, screen" << goes.Left << " stays)";
}

class WestonOutputTest : public ::testing::TestWithParam<OutputGoes> {};

TEST_P(WestonOutputTest, TheOutputLeftShowsTheSaverFullScreenAndAPressEndsItWithZero) {
    if (auto why = testsupport::Weston::Unavailable())
        GTEST_SKIP() << *why;
    testsupport::Xvfb xvfb(2 * Width, Height);
    XClient x(xvfb.Display());
    std::unique_ptr<testsupport::Weston> weston;
    try {
        weston = std::make_unique<testsupport::Weston>(
            testsupport::Weston::OnX{xvfb.Display(), 2, Width, Height});
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "weston's X11 backend cannot run here: " << error.what();
    }
    std::optional<testsupport::XWindowInfo> windows[2];
    for (int output = 0; output < 2; ++output) {
        windows[output] = x.WaitForTopLevel(OutputWindow(output), ReadyDeadlineMs);
        ASSERT_TRUE(windows[output]) << OutputWindow(output) << " not shown\n" << weston->Log();
    }
    // Side by side, so that each one's pixels are its own to read.
    x.MoveResizeWindow(windows[1]->Id, Width, 0, Width, Height);
    windows[1] = x.Describe(windows[1]->Id);
    ASSERT_TRUE(windows[1] && windows[1]->X == Width) << "weston's second window did not move";

    SaverProcess::Options options;
    options.Program = SAVER_EXECUTABLE;
    options.SetEnv = weston->Environment();
    options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
    SaverProcess saver(options);
    const e2e::ScreenReader first = e2e::ShownOn(x, windows[0]->Id);
    ASSERT_TRUE(
        WaitUntil([&] { return e2e::SilverIn(first, StatusLine) > 100; }, ReadyDeadlineMs, 50))
        << "the saver's status line never showed on the first output\n"
        << saver.Describe() << "\n"
        << saver.Errors() << "\n"
        << weston->Log();

    const OutputGoes& goes = GetParam();
    x.SendDeleteWindow(windows[goes.Removed]->Id);
    ASSERT_TRUE(
        WaitUntil([&] { return !x.Describe(windows[goes.Removed]->Id); }, ReadyDeadlineMs, 20))
        << "weston kept the output\n"
        << weston->Log();
    const testsupport::XWindowInfo left = *windows[goes.Left];
    const e2e::ScreenReader read = e2e::ShownOn(x, left.Id);
    ::testing::AssertionResult laidOut = ::testing::AssertionFailure();
    EXPECT_TRUE(WaitUntil(
        [&] { return static_cast<bool>(laidOut = e2e::StatusLineLaidOutFor(read, Width, Height)); },
        ReadyDeadlineMs, 20))
        << "the status line on the output left: " << laidOut.message() << "\n"
        << saver.Errors();
    // weston's X11 backend moves its pointer by the X pointer's steps, which the change of
    // layout puts off by one: the top left corner first, where weston holds it at 0, 0, then
    // the middle.
    x.MovePointer(left.X, left.Y);
    x.MovePointer(left.X + Middle.X, left.Y + Middle.Y);

    const auto screens = e2e::HeadlessScreens(Width, Height, {Middle});
    EXPECT_TRUE(e2e::Shows(
        read, PanelCorner,
        std::vector<uint32_t>(static_cast<size_t>(PanelCorner.Width) * PanelCorner.Height, 0)))
        << "weston's panel shows on the output left";
    EXPECT_TRUE(e2e::FramesShowAsInMemory(read, screens.back(), Width));
    EXPECT_TRUE(e2e::Shows(read, StatusLine, e2e::DesignedReadout(Middle, Height)));
    ASSERT_TRUE(saver.Running()) << saver.Describe() << "\n" << saver.Errors();

    x.ClickButton(1);
    EXPECT_EQ(testsupport::SaverExitCode(saver), 0) << saver.Errors();
}

INSTANTIATE_TEST_SUITE_P(Outputs, WestonOutputTest,
                         ::testing::Values(OutputGoes{"TheCoversOutputGoes", 1, 0},
                                           OutputGoes{"TheWindowsOutputGoes", 0, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
