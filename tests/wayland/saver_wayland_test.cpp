// The real executable on a private headless sway with two outputs: the saver draws on the
// first and covers the second with black, and ends with status 0 however the person or the
// session asks it to.
#include <gtest/gtest.h>

#include <signal.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Deadline.h"
#include "ErrorBoxDesign.h"
#include "Subprocess.h"
#include "Sway.h"
#include "VirtualPointer.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1280, Height = 720;
constexpr uint32_t Black = 0x000000, Silver = 0xC0C0C0;

struct Ending {
    const char* Name;
    // Asks the running saver to end.
    std::function<void(testsupport::VirtualPointer&, Subprocess&)> Ask;
};

// What the saver printed on its standard error, which went to `path`.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string StderrPath() {
    return ::testing::TempDir() + "saver-wayland-stderr-" + std::to_string(getpid());
}

void PrintTo(const Ending& ending, std::ostream* os) {
    *os << ending.Name;
}

void ClickAt(testsupport::VirtualPointer& pointer, int x, int y) {
    pointer.MoveTo(x, y);
    pointer.Click();
}

const Ending Endings[] = {
    {"ClickOnTheSaver",
     [](testsupport::VirtualPointer& pointer, Subprocess&) { ClickAt(pointer, 640, 360); }},
    {"ClickOnTheCover",
     [](testsupport::VirtualPointer& pointer, Subprocess&) { ClickAt(pointer, Width + 640, 360); }},
    {"Sigterm", [](testsupport::VirtualPointer&, Subprocess& saver) { saver.Signal(SIGTERM); }},
};

class SwayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testsupport::Sway::Unavailable())
            GTEST_SKIP() << *why;
        sway = std::make_unique<testsupport::Sway>(
            std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}});
        // The seat has a pointer before the saver starts, as on a desktop: one plugged in
        // later is announced to clients while it already moves, and its first presses can
        // come before a client has asked for them.
        pointer =
            std::make_unique<testsupport::VirtualPointer>(sway->Environment(), 2 * Width, Height);
    }

    // The saver, or with `fault` the saver with that fault (see tests/e2e/ErrorBoxSaver.cpp).
    std::unique_ptr<Subprocess> Start(const std::map<std::string, std::string>& fault = {}) {
        Subprocess::Options options;
        options.Argv = {fault.empty() ? SAVER_EXECUTABLE : SAVER_ERRORBOX_EXECUTABLE};
        options.SetEnv = sway->Environment();
        options.SetEnv.insert(fault.begin(), fault.end());
        options.StderrPath = StderrPath();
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
    std::unique_ptr<testsupport::VirtualPointer> pointer;
};

class SaverOnSwayTest : public SwayTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SaverOnSwayTest, DrawsOnTheFirstOutputCoversTheOtherAndEndsWithZero) {
    // The desktop shows through where nothing covers it, so black there is the saver's.
    const testsupport::Shot before = sway->Screenshot("HEADLESS-2");
    ASSERT_LT(before.Count(Black, 0, 0, Width, Height), Width * Height);

    auto saver = Start();
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    // Frames and the message are drawn over more than the status line.
    const testsupport::Shot main = sway->Screenshot("HEADLESS-1");
    EXPECT_LT(main.Count(Black, 0, 0, Width, Height - 40), Width * (Height - 40) * 9 / 10);

    GetParam().Ask(*pointer, *saver);
    const auto status = saver->Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

INSTANTIATE_TEST_SUITE_P(Endings, SaverOnSwayTest, ::testing::ValuesIn(Endings),
                         [](const auto& info) { return std::string(info.param.Name); });

// The pixels of a rectangle of `shot`, row after row.
std::vector<uint32_t> Cut(const testsupport::Shot& shot, int left, int top, int width, int height) {
    std::vector<uint32_t> pixels;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            pixels.push_back(shot.At(x, y));
    return pixels;
}

struct BoxPlace {
    int Left = 0, Top = 0, Width = 0;
};

// Whether `shot` shows the error box as designed in the middle of the output, and where:
// centred to a pixel (a compositor may round the half either way), as tall as a box of one
// line of text, as wide as its caption bar's top row of navy reaches from the middle.
::testing::AssertionResult ShowsTheErrorBox(const testsupport::Shot& shot, BoxPlace& place) {
    using namespace testsupport::error_box;
    ::testing::AssertionResult designed = ::testing::AssertionFailure() << "no box in the middle";
    for (int top : {(Height - HeightOfShortText) / 2, (Height - HeightOfShortText + 1) / 2}) {
        int left = Width / 2;
        while (left > 0 && shot.At(left, top + 1) == Navy)
            --left;
        const int width = Width - 2 * left;
        if (width < MinWidth)
            continue;
        place = {left, top, width};
        designed = testsupport::LooksLikeTheDesignedErrorBox(
            Cut(shot, left, top, width, HeightOfShortText), width);
        if (designed)
            break;
    }
    return designed;
}

struct BoxCase {
    const char* Name;
    std::map<std::string, std::string> Fault;
    // The saver is up under the box, and goes on once it is gone.
    bool OverTheSaver;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.Name;
}

const BoxCase BoxCases[] = {
    {"OverTheRunningSaver", {{"SAVER_TEST_BOXES", "1"}}, true},
    // A picture record that cannot be read: no window to make, the box comes up alone.
    {"AloneBeforeAnyWindow", {{"SAVER_TEST_PICTURE", "broken"}}, false},
};

class ErrorBoxOnSwayTest : public SwayTest, public ::testing::WithParamInterface<BoxCase> {};

// The box is seen, laid out as designed, above whatever else is up; OK on it takes it away,
// and the program goes on (a press then ends it) or, with nothing under the box, ends.
TEST_P(ErrorBoxOnSwayTest, IsSeenAsDesignedAndOkDismissesIt) {
    using namespace testsupport::error_box;
    const BoxCase c = GetParam();
    auto saver = Start(c.Fault);
    if (c.OverTheSaver) {
        ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    }
    BoxPlace place;
    ::testing::AssertionResult designed = ::testing::AssertionFailure();
    WaitUntil(
        [&] {
            designed = ShowsTheErrorBox(sway->Screenshot("HEADLESS-1"), place);
            return static_cast<bool>(designed);
        },
        20000, 50);
    ASSERT_TRUE(designed) << saver->Describe() << "\n" << sway->Log();

    // The middle of the OK button, centred near the box's bottom.
    ClickAt(*pointer, place.Left + place.Width / 2,
            place.Top + HeightOfShortText - ButtonBelow - ButtonHeight / 2);
    if (!c.OverTheSaver) {
        const auto status = saver->Wait(10000);
        ASSERT_TRUE(status) << "OK did not end the saver";
        EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
        return;
    }
    // Gone from where it was: the box's face, most of it, is no longer there, and the saver,
    // still running, draws on.
    const int area = place.Width * HeightOfShortText;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const testsupport::Shot shot = sway->Screenshot("HEADLESS-1");
            return shot.Count(Face, place.Left, place.Top, place.Width, HeightOfShortText) <
                   area / 10;
        },
        10000, 50))
        << "the box is still up";
    ASSERT_TRUE(saver->Running()) << saver->Describe();
    EXPECT_TRUE(WaitForSaver());
    ClickAt(*pointer, 640, 100);
    const auto status = saver->Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

INSTANTIATE_TEST_SUITE_P(Boxes, ErrorBoxOnSwayTest, ::testing::ValuesIn(BoxCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// On an output drawn at twice the size, the saver still lays itself out in real pixels: its
// status line is at the bottom of the output, not of a quarter of it.
TEST_F(SwayTest, LaysItselfOutInRealPixelsOnAScaledOutput) {
    pointer.reset();
    sway.reset();
    sway = std::make_unique<testsupport::Sway>(
        std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}},
        std::vector<std::string>{"output HEADLESS-1 scale 2"});
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    saver->Signal(SIGTERM);
    const auto status = saver->Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

TEST_F(SwayTest, AnOutputThatComesWhileItRunsIsCoveredAtOnce) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    ASSERT_TRUE(sway->Command({"create_output"}));
    EXPECT_TRUE(WaitUntil(
        [&] {
            try {
                const testsupport::Shot added = sway->Screenshot("HEADLESS-3");
                return added.Count(Black, 0, 0, added.Width, added.Height) ==
                       added.Width * added.Height;
            } catch (const std::runtime_error&) {
                return false;  // not there yet
            }
        },
        15000, 50));
    saver->Signal(SIGTERM);
    const auto status = saver->Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

// As a sway user sets it up: swayidle starts the saver once the seat has been idle.
TEST_F(SwayTest, SwayidleStartsItWhenIdleAndAPressEndsIt) {
    Subprocess::Options options;
    options.Argv = {"swayidle", "-w", "timeout", "1", SAVER_EXECUTABLE};
    options.SetEnv = sway->Environment();
    options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
    std::unique_ptr<Subprocess> swayidle;
    try {
        swayidle = std::make_unique<Subprocess>(options);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "swayidle cannot run: " << error.what();
    }
    ASSERT_TRUE(WaitForSaver()) << swayidle->Describe() << "\n" << sway->Log();
    ClickAt(*pointer, 640, 360);
    // Gone: the desktop shows on the second output again.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const testsupport::Shot cover = sway->Screenshot("HEADLESS-2");
            return cover.Count(Black, 0, 0, Width, Height) < Width * Height;
        },
        10000, 50));
}

TEST_F(SwayTest, LosingTheCompositorEndsItWithOneAndNamesTheDisplay) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    const std::string socket = sway->Environment().at("WAYLAND_DISPLAY");
    sway->Stop();
    const auto status = saver->Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 1) << status->ToString();
    EXPECT_NE(ReadText(StderrPath())
                  .find("lost the connection to the Wayland display \"" + socket + "\""),
              std::string::npos)
        << ReadText(StderrPath());
}

// Without sway: a compositor that is not there, and no X display to fall back on.
TEST(SaverWithoutCompositorTest, EndsWithOneNamingTheDisplayItTried) {
    Subprocess::Options options;
    options.Argv = {SAVER_EXECUTABLE};
    options.SetEnv = {{"XDG_RUNTIME_DIR", ::testing::TempDir()},
                      {"WAYLAND_DISPLAY", "no-such-wayland-display"}};
    options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
    options.StderrPath = StderrPath();
    Subprocess saver(options);
    const auto status = saver.Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 1) << status->ToString();
    EXPECT_NE(ReadText(StderrPath())
                  .find("cannot connect to the Wayland display \"no-such-wayland-display\""),
              std::string::npos)
        << ReadText(StderrPath());
}

// A compositor that cannot be reached, with an X display beside it: the saver runs there.
TEST(SaverWithoutCompositorTest, FallsBackToTheXDisplay) {
    testsupport::Xvfb xvfb(1024, 768);
    testsupport::XClient x(xvfb.Display());
    Subprocess::Options options;
    options.Argv = {SAVER_EXECUTABLE};
    options.SetEnv = {{"XDG_RUNTIME_DIR", ::testing::TempDir()},
                      {"WAYLAND_DISPLAY", "no-such-wayland-display"},
                      {"DISPLAY", xvfb.Display()}};
    options.UnsetEnv = {"XSCREENSAVER_WINDOW"};
    Subprocess saver(options);
    EXPECT_TRUE(WaitUntil([&] { return x.FindTopLevel("TavroSaver01").has_value(); }, 15000))
        << saver.Describe();
    saver.Signal(SIGTERM);
    const auto status = saver.Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

}  // namespace
