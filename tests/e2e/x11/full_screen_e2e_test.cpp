// The saver's window is full screen under the window managers of real desktops, start after
// start: openbox on Xvfb, and sway, whose XWayland window manager reads a new window's state
// in its own time and tiles the window with a title bar when it read it too early, unless the
// program asks again once the window is mapped.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Deadline.h"
#include "SaverProcess.h"
#include "Sway.h"
#include "WindowManager.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;

constexpr const char* Title = "TavroSaver01";
constexpr int FullScreenDeadlineMs = 10000;
constexpr int ExitDeadlineMs = 10000;

// A desktop: its X display and what runs it, given back in the other order (the window
// manager before its server).
struct Desktop {
    std::unique_ptr<testsupport::Xvfb> Server;
    std::unique_ptr<testsupport::WindowManager> Manager;
    std::unique_ptr<testsupport::Sway> Compositor;
    std::string Display;
};

struct DesktopCase {
    const char* Name;
    int Starts;
    // Throws Unavailable when it cannot run here.
    std::function<Desktop()> Make;
};

void PrintTo(const DesktopCase& c, std::ostream* os) {
    *os << c.Name;
}

// A desktop that cannot run here; what() says why, for the test's skip.
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Desktop OpenboxOnXvfb() {
    Desktop desktop;
    desktop.Server = std::make_unique<testsupport::Xvfb>(1024, 768);
    desktop.Display = desktop.Server->Display();
    desktop.Manager = std::make_unique<testsupport::WindowManager>(desktop.Display);
    return desktop;
}

Desktop Sway() {
    Desktop desktop;
    if (auto why = testsupport::Sway::Unavailable(true))
        throw Unavailable(*why);
    testsupport::Sway::Options options;
    options.XWayland = true;
    try {
        desktop.Compositor = std::make_unique<testsupport::Sway>(options);
    } catch (const std::runtime_error& error) {
        throw Unavailable(error.what());
    }
    desktop.Display = desktop.Compositor->Display();
    return desktop;
}

class FullScreenTest : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(FullScreenTest, EveryStartIsFullScreen) {
    const DesktopCase& c = GetParam();
    Desktop desktop;
    try {
        desktop = c.Make();
    } catch (const Unavailable& reason) {
        GTEST_SKIP() << reason.what();
    }
    testsupport::XClient x(desktop.Display);
    const int width = x.ScreenWidth(), height = x.ScreenHeight();

    int fullScreen = 0;
    for (int start = 0; start < c.Starts; ++start) {
        SaverProcess saver(SaverProcess::OnDisplay(SAVER_EXECUTABLE, desktop.Display));
        std::string seen = "no window";
        const bool covered = WaitUntil(
            [&] {
                auto window = x.FindWindow(Title);
                if (!window)
                    return false;
                const auto state = x.AtomListProperty(window->Id, "_NET_WM_STATE");
                const bool full = std::find(state.begin(), state.end(),
                                            "_NET_WM_STATE_FULLSCREEN") != state.end();
                std::ostringstream text;
                text << window->Width << "x" << window->Height << "+" << window->X << "+"
                     << window->Y << (full ? " full screen" : " not full screen");
                seen = text.str();
                return full && window->X == 0 && window->Y == 0 && window->Width == width &&
                       window->Height == height;
            },
            FullScreenDeadlineMs);
        fullScreen += covered;
        EXPECT_TRUE(covered) << "start " << start + 1 << ": " << seen << " on a " << width << "x"
                             << height << " screen";
        saver.Signal(SIGTERM);
        auto status = saver.Wait(ExitDeadlineMs);
        ASSERT_TRUE(status) << "start " << start + 1 << ": the saver did not end";
        EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
        // The next start finds no window of this one.
        ASSERT_TRUE(WaitUntil([&] { return !x.FindWindow(Title, false); }, ExitDeadlineMs));
    }
    EXPECT_EQ(fullScreen, c.Starts);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FullScreenTest,
                         ::testing::Values(DesktopCase{"Openbox", 20, OpenboxOnXvfb},
                                           DesktopCase{"SwayXWayland", 50, Sway}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
