// The real executable on a private headless sway with two outputs: the saver draws on the
// first and covers the second with black, and ends with status 0 however the person or the
// session asks it to.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Deadline.h"
#include "Subprocess.h"
#include "Sway.h"
#include "VirtualPointer.h"

namespace {

using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1280, Height = 720;
constexpr uint32_t Black = 0x000000, Silver = 0xC0C0C0;

struct Ending {
    const char* Name;
    // Asks the running saver to end.
    std::function<void(testsupport::Sway&, Subprocess&)> Ask;
};

void PrintTo(const Ending& ending, std::ostream* os) {
    *os << ending.Name;
}

void ClickAt(testsupport::Sway& sway, int x, int y) {
    testsupport::VirtualPointer pointer(sway.Environment(), 2 * Width, Height);
    pointer.MoveTo(x, y);
    pointer.Click();
}

const Ending Endings[] = {
    {"ClickOnTheSaver", [](testsupport::Sway& sway, Subprocess&) { ClickAt(sway, 640, 360); }},
    {"ClickOnTheCover",
     [](testsupport::Sway& sway, Subprocess&) { ClickAt(sway, Width + 640, 360); }},
    {"Sigterm", [](testsupport::Sway&, Subprocess& saver) { saver.Signal(SIGTERM); }},
};

class SaverOnSwayTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override {
        if (auto why = testsupport::Sway::Unavailable())
            GTEST_SKIP() << *why;
        sway = std::make_unique<testsupport::Sway>(
            std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}});
    }

    std::unique_ptr<Subprocess> Start() {
        Subprocess::Options options;
        options.Argv = {SAVER_EXECUTABLE};
        options.SetEnv = sway->Environment();
        // The Wayland port alone: no way back to X11.
        options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
        return std::make_unique<Subprocess>(options);
    }

    // The saver's status line is up on the first output (its silver panel at the bottom),
    // and the second output is black all over.
    bool WaitForSaver() {
        return WaitUntil(
            [&] {
                const testsupport::Shot main = sway->Screenshot("HEADLESS-1");
                if (main.Count(Silver, 0, Height - 40, Width, 40) < 100)
                    return false;
                const testsupport::Shot cover = sway->Screenshot("HEADLESS-2");
                return cover.Count(Black, 0, 0, Width, Height) == Width * Height;
            },
            20000, 50);
    }

    std::unique_ptr<testsupport::Sway> sway;
};

TEST_P(SaverOnSwayTest, DrawsOnTheFirstOutputCoversTheOtherAndEndsWithZero) {
    // The desktop shows through where nothing covers it, so black there is the saver's.
    const testsupport::Shot before = sway->Screenshot("HEADLESS-2");
    ASSERT_LT(before.Count(Black, 0, 0, Width, Height), Width * Height);

    auto saver = Start();
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    // Frames and the message are drawn over more than the status line.
    const testsupport::Shot main = sway->Screenshot("HEADLESS-1");
    EXPECT_LT(main.Count(Black, 0, 0, Width, Height - 40), Width * (Height - 40) * 9 / 10);

    GetParam().Ask(*sway, *saver);
    const auto status = saver->Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

INSTANTIATE_TEST_SUITE_P(Endings, SaverOnSwayTest, ::testing::ValuesIn(Endings),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
