// The person's input reaching the real executable on one private headless sway with two
// outputs, shared by the cases: any button pressed on the saver or on the black cover ends it
// with status 0, the wheel does not; and a mouse or keyboard unplugged and plugged in again
// (the seat says it has none, then has one again) still ends it, or dismisses its error box.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ErrorBoxDesign.h"
#include "OutputLooks.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "Sway.h"
#include "VirtualKeyboard.h"
#include "VirtualPointer.h"
#include "WaylandTrace.h"

namespace {

using e2e::Look;
using testsupport::SaverProcess;
using testsupport::WaitUntil;

constexpr int Width = 1024, Height = 768;
constexpr uint32_t Black = 0x000000;
// The status line up: its silver text in the bottom rows of the saver's output, at that
// output's size.
constexpr e2e::StatusLineRule StatusLine{
    .BottomRows = 40, .AtLeast = 100, .Width = Width, .Height = Height};
constexpr const char* Main = "HEADLESS-1";
constexpr const char* Cover = "HEADLESS-2";
constexpr int ReadyDeadlineMs = 20000;
constexpr int EndDeadlineMs = 10000;

struct Place {
    int X, Y;
};
// In the layout of both outputs: right of the frames and clear of the message's columns on
// the saver's output, and the middle of the cover.
constexpr Place OnTheSaver{900, 650}, OnTheCover{Width + Width / 2, Height / 2};

// The crosshair's lines through `at`, read where they cross nothing else.
bool ShowsTheCrosshairAt(const testsupport::Shot& shot, Place at) {
    return shot.Width == Width && shot.Height == Height &&
           e2e::ShowsTheCrosshairLinesAt(shot, at.X, at.Y);
}

class InputOnSwayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (testsupport::Sway::Unavailable())
            return;
        sway = new testsupport::Sway(
            std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}});
    }
    static void TearDownTestSuite() {
        delete sway;
        sway = nullptr;
    }

    void SetUp() override {
        if (auto why = testsupport::Sway::Unavailable())
            GTEST_SKIP() << *why;
        ASSERT_TRUE(sway && sway->Running()) << (sway ? sway->Log() : "no sway");
        // There before the saver, as a desktop's mouse is.
        pointer =
            std::make_unique<testsupport::VirtualPointer>(sway->Environment(), 2 * Width, Height);
    }

    void TearDown() override {
        if (saver && saver->Running()) {
            saver->Signal(SIGKILL);
            saver->Wait(EndDeadlineMs);
        }
    }

    // The saver, or with `fault` the saver with that fault (see tests/e2e/ErrorBoxSaver.cpp).
    void Start(const std::map<std::string, std::string>& fault = {}) {
        SaverProcess::Options options = SaverProcess::OnCompositor(
            fault.empty() ? SAVER_EXECUTABLE : SAVER_ERRORBOX_EXECUTABLE, sway->Environment());
        options.SetEnv.insert(fault.begin(), fault.end());
        StartWith(options);
    }
    void StartWith(const SaverProcess::Options& options) {
        saver = std::make_unique<SaverProcess>(options);
    }

    // The status line at the bottom of the saver's output, and the other output black.
    ::testing::AssertionResult WaitForSaver() {
        ::testing::AssertionResult up =
            e2e::WaitForSaver(*sway, Main, Cover, StatusLine, ReadyDeadlineMs, 20);
        if (!up)
            up << "\n" << saver->Describe() << "\n" << saver->Errors();
        return up;
    }

    // Moves the pointer to `at` on the saver's output, and on once more each look, until the
    // saver draws its crosshair there: the saver hears the pointer.
    ::testing::AssertionResult FollowsThePointerTo(Place at) {
        const bool seen = WaitUntil(
            [&] {
                pointer->MoveTo(at.X, at.Y);
                const auto shot = Look(*sway, Main);
                return shot && ShowsTheCrosshairAt(*shot, at);
            },
            EndDeadlineMs, 20);
        if (seen)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no crosshair at " << at.X << "," << at.Y;
    }

    static testsupport::Sway* sway;
    std::unique_ptr<testsupport::VirtualPointer> pointer;
    std::unique_ptr<SaverProcess> saver;
};

testsupport::Sway* InputOnSwayTest::sway = nullptr;

struct ButtonCase {
    const char* Name;
    uint32_t Button;
    Place At;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.Name;
}

const ButtonCase ButtonCases[] = {
    {"SideOnTheSaver", BTN_SIDE, OnTheSaver},       {"ExtraOnTheSaver", BTN_EXTRA, OnTheSaver},
    {"ForwardOnTheSaver", BTN_FORWARD, OnTheSaver}, {"BackOnTheSaver", BTN_BACK, OnTheSaver},
    {"SideOnTheCover", BTN_SIDE, OnTheCover},       {"ExtraOnTheCover", BTN_EXTRA, OnTheCover},
    {"ForwardOnTheCover", BTN_FORWARD, OnTheCover}, {"BackOnTheCover", BTN_BACK, OnTheCover},
    {"RightOnTheSaver", BTN_RIGHT, OnTheSaver},     {"MiddleOnTheCover", BTN_MIDDLE, OnTheCover},
};

class AnyButtonTest : public InputOnSwayTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(AnyButtonTest, EndsTheSaverWithZero) {
    const ButtonCase& c = GetParam();
    // sway draws the pointer into its screenshots: it rests on the saver's output, where the
    // look for the saver reads only the status line, until the saver is up.
    pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
    Start();
    ASSERT_TRUE(WaitForSaver());
    pointer->MoveTo(c.At.X, c.At.Y);
    pointer->Click(c.Button);
    const auto status = saver->Wait(EndDeadlineMs);
    ASSERT_TRUE(status) << "the press did not end the saver";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

INSTANTIATE_TEST_SUITE_P(Buttons, AnyButtonTest, ::testing::ValuesIn(ButtonCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The wheel turned on the saver and on the cover ends nothing: the saver still follows the
// pointer after it, and a press then ends it.
TEST_F(InputOnSwayTest, TheWheelEndsNothing) {
    pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
    Start();
    ASSERT_TRUE(WaitForSaver());
    ASSERT_TRUE(FollowsThePointerTo(OnTheSaver));
    pointer->Scroll();
    pointer->MoveTo(OnTheCover.X, OnTheCover.Y);
    pointer->Scroll();
    // Heard after the wheel, so the wheel's events have been read.
    EXPECT_TRUE(FollowsThePointerTo({850, 600}));
    ASSERT_TRUE(saver->Running()) << "the wheel ended the saver\n" << saver->Errors();
    pointer->Click();
    const auto status = saver->Wait(EndDeadlineMs);
    ASSERT_TRUE(status) << "the press did not end the saver";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

// The mouse goes (the seat has no pointer any more) and comes back: the saver follows the new
// one and a press on it ends the saver, on the saver and on the cover.
TEST_F(InputOnSwayTest, AMousePluggedInAgainIsFollowedAndEndsTheSaver) {
    for (const Place at : {OnTheSaver, OnTheCover}) {
        SCOPED_TRACE(at.X == OnTheSaver.X ? "on the saver" : "on the cover");
        pointer =
            std::make_unique<testsupport::VirtualPointer>(sway->Environment(), 2 * Width, Height);
        pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
        Start();
        ASSERT_TRUE(WaitForSaver());
        ASSERT_TRUE(FollowsThePointerTo(OnTheSaver));
        // Twice gone and back, as a flaky cable does it.
        for (int replug = 0; replug < 2; ++replug) {
            pointer.reset();
            pointer = std::make_unique<testsupport::VirtualPointer>(sway->Environment(), 2 * Width,
                                                                    Height);
            ASSERT_TRUE(FollowsThePointerTo(replug == 0 ? Place{850, 600} : OnTheSaver))
                << saver->Errors();
        }
        pointer->MoveTo(at.X, at.Y);
        pointer->Click();
        const auto status = saver->Wait(EndDeadlineMs);
        ASSERT_TRUE(status) << "the press on the new mouse did not end the saver";
        EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
    }
}

// The keyboard goes and comes back while the error box is up: a key on the new one (Return,
// which the box takes as OK) dismisses it.
TEST_F(InputOnSwayTest, AKeyboardPluggedInAgainDismissesTheErrorBox) {
    using namespace testsupport::error_box;
    auto keyboard = std::make_unique<testsupport::VirtualKeyboard>(sway->Environment());
    pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
    Start({{"SAVER_TEST_BOXES", "1"}});
    // Its caption bar, at least as wide as the narrowest box.
    auto captionNavy = [&] {
        const auto shot = Look(*sway, Main);
        return shot ? shot->Count(Navy, 0, 0, shot->Width, shot->Height) : 0;
    };
    ASSERT_TRUE(WaitUntil([&] { return captionNavy() >= MinWidth * 10; }, ReadyDeadlineMs, 20))
        << "no error box\n"
        << saver->Errors();
    keyboard.reset();
    keyboard = std::make_unique<testsupport::VirtualKeyboard>(sway->Environment());
    // Until the saver has asked for the new keyboard, a key may come before it listens: it
    // is typed again each look. Keys end nothing once the box is gone.
    EXPECT_TRUE(WaitUntil(
        [&] {
            keyboard->Tap(KEY_ENTER);
            return captionNavy() < MinWidth * 10;
        },
        EndDeadlineMs, 50))
        << "the box is still up";
    ASSERT_TRUE(saver->Running()) << saver->Describe() << saver->Errors();
    pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
    pointer->Click();
    const auto status = saver->Wait(EndDeadlineMs);
    ASSERT_TRUE(status) << "the press did not end the saver";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

// What a look at an output found of the error box: its caption bar's extent, and how many
// pixels outside the box (with a margin for its frame) are not black, but for the pointer's
// cursor, which sway draws into its screenshots, around `pointer`.
struct BoxOnBlack {
    bool Found = false;
    int NotBlackOutside = 0;
};

BoxOnBlack ReadBoxOnBlack(const testsupport::Shot& shot, Place pointer) {
    using namespace testsupport::error_box;
    int left = shot.Width, right = -1, top = shot.Height;
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x)
            if (shot.At(x, y) == Navy) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
    BoxOnBlack read;
    read.Found = right - left + 1 >= MinWidth;
    if (!read.Found)
        return read;
    constexpr int Frame = 4;
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x) {
            const bool inside = x >= left - Frame && x <= right + Frame && y >= top - Frame &&
                                y < top + HeightOfShortText + Frame;
            constexpr int Cursor = 16;
            const bool cursor =
                std::abs(x - pointer.X) <= Cursor && std::abs(y - pointer.Y) <= Cursor;
            read.NotBlackOutside += !inside && !cursor && shot.At(x, y) != Black;
        }
    return read;
}

// The saver's output switches to a mode whose buffers the saver cannot have (here each file
// it may make is held to 8 MB: 1024 x 768 fits, 2560 x 1600 does not): the output stays
// covered, black, the error box saying so is on it, above the saver, and takes the key; back
// at the old mode the saver draws again and a press ends it.
TEST_F(InputOnSwayTest, AModeTooBigForItsMemoryLeavesTheOutputCoveredAndTheBoxOnIt) {
    auto keyboard = std::make_unique<testsupport::VirtualKeyboard>(sway->Environment());
    pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
    SaverProcess::Options options =
        SaverProcess::OnCompositor(SAVER_EXECUTABLE, sway->Environment());
    // Past the limit a file's growth fails (EFBIG) instead of raising SIGXFSZ.
    options.Wrapper = {"sh", "-c", "trap '' XFSZ; ulimit -f 8192 && exec \"$0\""};
    StartWith(options);
    ASSERT_TRUE(WaitForSaver());

    ASSERT_TRUE(sway->Command({"output", Main, "mode", "2560x1600"})) << sway->Log();
    BoxOnBlack read;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto shot = Look(*sway, Main);
            if (!shot || shot->Width != 2560)
                return false;
            read = ReadBoxOnBlack(*shot, OnTheSaver);
            return read.Found && read.NotBlackOutside == 0;
        },
        ReadyDeadlineMs, 50))
        << "box found: " << read.Found << ", pixels not black around it: " << read.NotBlackOutside
        << "\n"
        << saver->Errors();
    // Until the box has the keyboard a key may come before it: typed again each look.
    EXPECT_TRUE(WaitUntil(
        [&] {
            keyboard->Tap(KEY_ENTER);
            const auto shot = Look(*sway, Main);
            return shot && !ReadBoxOnBlack(*shot, OnTheSaver).Found;
        },
        EndDeadlineMs, 50))
        << "the box is still up";
    ASSERT_TRUE(saver->Running()) << saver->Describe() << saver->Errors();

    ASSERT_TRUE(sway->Command({"output", Main, "mode", "1024x768"})) << sway->Log();
    EXPECT_TRUE(WaitForSaver());
    pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
    pointer->Click();
    const auto status = saver->Wait(EndDeadlineMs);
    ASSERT_TRUE(status) << "the press did not end the saver";
    EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
}

// Frame after frame while the pointer moves, the saver never takes back a buffer sway still
// shows: read at the protocol level, as a screenshot cannot see it.
TEST_F(InputOnSwayTest, NoBufferIsAttachedAgainBeforeItsRelease) {
    pointer->MoveTo(OnTheSaver.X, OnTheSaver.Y);
    SaverProcess::Options options =
        SaverProcess::OnCompositor(SAVER_EXECUTABLE, sway->Environment());
    options.SetEnv["WAYLAND_DEBUG"] = "1";
    // Its trace is read here; the log need not carry it too.
    options.EchoErrors = false;
    StartWith(options);
    ASSERT_TRUE(WaitForSaver());
    // Each move a picture of its own: the crosshair and the readout.
    for (int step = 0; step < 20; ++step)
        ASSERT_TRUE(FollowsThePointerTo({step % 2 ? 850 : 900, step % 2 ? 600 : 650}));
    const std::string trace = saver->Errors();
    EXPECT_GE(testsupport::CountOf(trace, ".attach(wl_buffer@"), 20);
    EXPECT_EQ(testsupport::BufferReusedBeforeRelease(trace), "");
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

}  // namespace
