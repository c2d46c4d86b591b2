// The real executable on a private headless sway, held to what it shows on X: the same
// frames as the program run in memory, the crosshair where the pointer is and the readout as
// FreeType draws its text from the font file; full screen start after start; and the quit
// signals end it with status 0 in every state, the compositor's included.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Deadline.h"
#include "ErrorBoxDesign.h"
#include "ExpectedPixels.h"
#include "OutputLooks.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "StalledDisplay.h"
#include "Sway.h"
#include "VirtualKeyboard.h"
#include "VirtualPointer.h"
#include "support/ReferenceDrawings.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;

constexpr int Width = 1024, Height = 768;
constexpr uint32_t Black = 0x000000;
using e2e::CrossOnBlack;
constexpr e2e::Area StatusLine = e2e::StatusLineOn1024x768;
// The status line up: its silver text in its place on the main output, at that output's full
// size.
constexpr e2e::StatusLineRule StatusLineUp{.Width = Width, .Height = Height};
constexpr const char* Main = "HEADLESS-1";
constexpr const char* Cover = "HEADLESS-2";
constexpr int ReadyDeadlineMs = 20000;
// The program ends within 100 ms of a quit signal; a loaded machine may take the test longer
// to see it, so the test allows more and prints what it saw.
constexpr int SignalDeadlineMs = 5000;

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

using e2e::Look;
using e2e::OnOutput;

// The crosshair's lines through `at`, read where they cross nothing else: right of the frames,
// clear of the message's columns and above the status line; where they cross, the color stays.
bool ShowsTheCrosshairAt(const testsupport::Shot& shot, e2e::PointerMove at) {
    return e2e::ShowsTheCrosshairLinesAt(shot, at.X, at.Y) && shot.At(at.X, at.Y) == Black;
}

class SwayBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testsupport::Sway::Unavailable())
            GTEST_SKIP() << *why;
        StartSway();
    }

    void StartSway() {
        sway = std::make_unique<testsupport::Sway>(
            std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}});
        // There before the saver, as a desktop's pointer is.
        pointer =
            std::make_unique<testsupport::VirtualPointer>(sway->Environment(), 2 * Width, Height);
    }

    // The saver, or with `fault` the saver with that fault (see tests/e2e/ErrorBoxSaver.cpp),
    // on `environment`'s compositor, with no way back to X11.
    std::unique_ptr<SaverProcess> Start(const std::map<std::string, std::string>& environment,
                                        const std::map<std::string, std::string>& fault = {}) {
        SaverProcess::Options options = SaverProcess::OnCompositor(
            fault.empty() ? SAVER_EXECUTABLE : SAVER_ERRORBOX_EXECUTABLE, environment);
        options.SetEnv.insert(fault.begin(), fault.end());
        return std::make_unique<SaverProcess>(options);
    }

    // The status line is up at the bottom of the main output, at that output's full size, and
    // the other output is black all over.
    ::testing::AssertionResult WaitForSaver() {
        return e2e::WaitForSaver(*sway, Main, Cover, StatusLineUp, ReadyDeadlineMs, 20);
    }

    // Full screen as a user sees it in one look at each output: the status line at the bottom
    // of the main output at its size, the frames there as `inMemory` shows them (or one of
    // them hidden by a later step), and the other output black all over.
    bool WaitForFullScreen(const std::vector<uint32_t>& inMemory) {
        return WaitUntil(
            [&] {
                const auto main = Look(*sway, Main);
                if (!main || !e2e::ShowsTheStatusLine(*main, StatusLineUp))
                    return false;
                const e2e::ScreenReader look = [&main](const e2e::Area& area) {
                    return e2e::Crop(main, area);
                };
                if (!e2e::FramesShowAsInMemory(look, inMemory, Width, 0))
                    return false;
                const auto cover = Look(*sway, Cover);
                return cover && e2e::AllBlack(*cover);
            },
            ReadyDeadlineMs, 20);
    }

    std::unique_ptr<testsupport::Sway> sway;
    std::unique_ptr<testsupport::VirtualPointer> pointer;
};

// The frames show as the program in memory shows them once its first picture step has run;
// then each move of the pointer draws the crosshair through it, erases the one before, and
// the status line reads the place, counted up from the bottom, as the font file draws it. The
// points lie right of the frames and clear of the message's columns.
TEST_F(SwayBehaviourTest, ShowsTheFramesAsInMemoryAndTheCrosshairAndReadoutOfEachMove) {
    const std::vector<e2e::PointerMove> moves = {{900, 650}, {850, 600}};
    const auto inMemory = e2e::HeadlessScreens(Width, Height, moves);
    // sway draws the pointer into its screenshots: it rests on the main output, where the
    // frames and the crosshair of the middle keep clear of it, not on the black cover.
    pointer->MoveTo(Width / 2, Height / 2);
    auto saver = Start(sway->Environment());
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << saver->Errors() << sway->Log();
    const e2e::ScreenReader main = OnOutput(*sway, Main);
    EXPECT_TRUE(e2e::FramesShowAsInMemory(main, inMemory[0], Width));

    std::optional<e2e::PointerMove> before;
    for (size_t i = 0; i < moves.size(); ++i) {
        const e2e::PointerMove at = moves[i];
        SCOPED_TRACE("the pointer at " + std::to_string(at.X) + "," + std::to_string(at.Y));
        pointer->MoveTo(at.X, at.Y);
        std::optional<testsupport::Shot> shot;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shot = Look(*sway, Main);
                return shot && ShowsTheCrosshairAt(*shot, at);
            },
            5000, 20));
        if (before && shot) {
            EXPECT_EQ(shot->At(before->X, 100), Black) << "the last vertical line is still there";
            EXPECT_EQ(shot->At(960, before->Y), Black) << "the last horizontal line is still there";
        }
        EXPECT_TRUE(
            e2e::Shows(main, StatusLine, testsupport::ReferenceReadout(at.X, at.Y, Height)));
        EXPECT_TRUE(e2e::FramesShowAsInMemory(main, inMemory[i + 1], Width));
        before = at;
    }
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// As on X: a press on the status line and a key end nothing (the readout of a move after
// them shows they were handled and the saver still runs), another button elsewhere ends it.
TEST_F(SwayBehaviourTest, APressOnTheStatusLineDoesNothingAndOtherButtonsEndIt) {
    testsupport::VirtualKeyboard keyboard(sway->Environment());
    pointer->MoveTo(Width / 2, Height / 2);
    auto saver = Start(sway->Environment());
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << saver->Errors();
    const e2e::ScreenReader main = OnOutput(*sway, Main);
    pointer->MoveTo(500, 755);
    pointer->Click();
    keyboard.Tap(KEY_ESC);
    pointer->MoveTo(900, 650);
    EXPECT_TRUE(e2e::Shows(main, StatusLine, testsupport::ReferenceReadout(900, 650, Height)))
        << "no readout of a move after the press; the saver "
        << (saver->Running() ? "runs" : "has ended");
    EXPECT_TRUE(saver->Running()) << "ended by a press on the status line or a key";
    pointer->MoveTo(20, 20);
    pointer->Click(BTN_RIGHT);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// Start after start, each one full screen on the main output with its frames as in memory
// and the other output black, and each ends with 0 before the next.
TEST_F(SwayBehaviourTest, FiftyStartsInARowAreEachFullScreen) {
    constexpr int Starts = 50;
    const auto inMemory = e2e::HeadlessScreens(Width, Height, {});
    pointer->MoveTo(Width / 2, Height / 2);
    const auto first = Clock::now();
    for (int start = 1; start <= Starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto saver = Start(sway->Environment());
        ASSERT_TRUE(WaitForFullScreen(inMemory[0])) << saver->Describe() << "\n" << saver->Errors();
        saver->Signal(SIGTERM);
        ASSERT_EQ(testsupport::SaverExitCode(*saver), 0) << saver->Errors();
    }
    const long long ms = MsSince(first);
    std::cout << Starts << " starts took " << ms << " ms\n";
    RecordProperty("FiftyStartsMs", static_cast<int>(ms));
}

// On an output drawn at a larger scale the pointer comes in the compositor's logical units:
// the crosshair and the readout go to the real pixel under it. At scale 2 exactly so, the
// readout as the font file draws it; at 1.5 sway 1.7 resamples what it shows of the picture, so the
// crosshair is read within a pixel of its place (its horizontal line smeared over two rows),
// which a position left unscaled misses by hundreds.
struct PointerScaleCase {
    const char* Name;
    const char* Scale;
    double Factor;
};

void PrintTo(const PointerScaleCase& c, std::ostream* os) {
    *os << c.Name;
}

// Lines through (within a pixel of) `at`: the vertical one where it crosses nothing else, the
// horizontal one as anything but black there.
bool ShowsTheCrosshairNear(const testsupport::Shot& shot, e2e::PointerMove at) {
    bool vertical = false, horizontal = false;
    for (int d = -1; d <= 1; ++d) {
        vertical = vertical || (shot.At(at.X + d, 100) == CrossOnBlack &&
                                shot.At(at.X + d, 700) == CrossOnBlack);
        horizontal =
            horizontal || (shot.At(960, at.Y + d) != Black && shot.At(20, at.Y + d) != Black);
    }
    return vertical && horizontal;
}

class ScaledPointerTest : public SwayBehaviourTest,
                          public ::testing::WithParamInterface<PointerScaleCase> {
protected:
    void SetUp() override {
        if (auto why = testsupport::Sway::Unavailable())
            GTEST_SKIP() << *why;
        sway = std::make_unique<testsupport::Sway>(
            std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}},
            std::vector<std::string>{std::string("output HEADLESS-1 scale ") + GetParam().Scale});
        // The layout as sway places the outputs: the second at its real width from the left.
        pointer =
            std::make_unique<testsupport::VirtualPointer>(sway->Environment(), 2 * Width, Height);
    }
};

TEST_P(ScaledPointerTest, PutsTheCrosshairAndReadoutAtTheRealPixel) {
    const PointerScaleCase& c = GetParam();
    const bool whole = c.Factor == 2.0;
    pointer->MoveTo(300, 200);
    auto saver = Start(sway->Environment());
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << saver->Errors() << sway->Log();
    const e2e::ScreenReader main = OnOutput(*sway, Main);
    // Right of the frames and clear of the message's columns, in real pixels.
    for (const e2e::PointerMove target : {e2e::PointerMove{900, 650}, e2e::PointerMove{850, 600}}) {
        const e2e::PointerMove logical{static_cast<int>(target.X / c.Factor),
                                       static_cast<int>(target.Y / c.Factor)};
        const e2e::PointerMove real{static_cast<int>(logical.X * c.Factor),
                                    static_cast<int>(logical.Y * c.Factor)};
        SCOPED_TRACE("the pointer at " + std::to_string(logical.X) + "," +
                     std::to_string(logical.Y) + " logical");
        pointer->MoveTo(logical.X, logical.Y);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto shot = Look(*sway, Main);
                return shot && (whole ? ShowsTheCrosshairAt(*shot, real)
                                      : ShowsTheCrosshairNear(*shot, real));
            },
            5000, 20))
            << "no crosshair at " << real.X << "," << real.Y;
        if (whole) {
            EXPECT_TRUE(e2e::Shows(main, StatusLine,
                                   testsupport::ReferenceReadout(real.X, real.Y, Height)));
        }
    }
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledPointerTest,
                         ::testing::Values(PointerScaleCase{"Twice", "2", 2.0},
                                           PointerScaleCase{"OneAndAHalf", "1.5", 1.5}),
                         [](const auto& info) { return std::string(info.param.Name); });

enum class State { StalledAtStart, CompositorStopped, WorkerPausing, ErrorBoxUp };

struct QuitCase {
    std::string Name;
    State When;
    int Signal;
};

// Each quit signal in each state.
std::vector<QuitCase> QuitCases() {
    const std::pair<const char*, State> states[] = {{"StalledAtStart", State::StalledAtStart},
                                                    {"CompositorStopped", State::CompositorStopped},
                                                    {"WorkerPausing", State::WorkerPausing},
                                                    {"ErrorBoxUp", State::ErrorBoxUp}};
    const std::pair<const char*, int> signals[] = {
        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    std::vector<QuitCase> cases;
    for (const auto& [state, when] : states)
        for (const auto& [signal, number] : signals)
            cases.push_back({std::string(state) + "_" + signal, when, number});
    return cases;
}

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.Name;
}

class QuitSignalOnWaylandTest : public SwayBehaviourTest,
                                public ::testing::WithParamInterface<QuitCase> {
protected:
    // Each state but a stalled start needs a compositor.
    void SetUp() override {
        if (GetParam().When == State::StalledAtStart)
            return;
        SwayBehaviourTest::SetUp();
    }

    void TearDown() override {
        if (stopped)
            kill(sway->Pid(), SIGCONT);
    }

    bool stopped = false;
};

TEST_P(QuitSignalOnWaylandTest, EndsTheSaverWithStatusZero) {
    const QuitCase& c = GetParam();
    std::optional<testsupport::StalledCompositor> stalled;
    std::unique_ptr<SaverProcess> saver;
    switch (c.When) {
        case State::StalledAtStart:
            stalled.emplace();
            saver = Start(stalled->Environment());
            ASSERT_TRUE(stalled->WaitForClient(ReadyDeadlineMs)) << "the saver never connected";
            break;
        case State::CompositorStopped:
            saver = Start(sway->Environment());
            ASSERT_TRUE(WaitForSaver()) << "no first frame\n" << saver->Errors();
            ASSERT_EQ(kill(sway->Pid(), SIGSTOP), 0);
            stopped = true;
            break;
        case State::WorkerPausing:
            saver = Start(sway->Environment());
            ASSERT_TRUE(WaitForSaver()) << "no first frame\n" << saver->Errors();
            break;
        case State::ErrorBoxUp: {
            using namespace testsupport::error_box;
            saver = Start(sway->Environment(), {{"SAVER_TEST_PICTURE", "broken"}});
            // Its caption bar, at least as wide as the narrowest box, on the main output.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const auto shot = Look(*sway, Main);
                    return shot &&
                           shot->Count(Navy, 0, 0, shot->Width, shot->Height) >= MinWidth * 10;
                },
                ReadyDeadlineMs, 20))
                << "no error box\n"
                << saver->Errors();
            break;
        }
    }
    ASSERT_TRUE(saver->Running()) << saver->Errors();

    const testsupport::SignalledExit ended =
        testsupport::EndBySignal(*saver, c.Signal, SignalDeadlineMs);
    EXPECT_EQ(ended.Code, 0) << saver->Errors();
    std::cout << c.Name << ": ended " << ended.Ms << " ms after the signal\n";
    RecordProperty("EndedAfterMs", static_cast<int>(ended.Ms));
}

INSTANTIATE_TEST_SUITE_P(States, QuitSignalOnWaylandTest, ::testing::ValuesIn(QuitCases()),
                         [](const auto& info) { return info.param.Name; });

// Nobody is there to send a signal: a compositor that takes the connection and never
// answers ends the start by itself, with a message naming the display, once the X display
// (none here) has been tried too.
TEST(StalledCompositorTest, TheStartEndsByItselfWithStatusOneAndAMessage) {
    testsupport::StalledCompositor stalled;
    SaverProcess saver(SaverProcess::OnCompositor(SAVER_EXECUTABLE, stalled.Environment()));
    ASSERT_TRUE(stalled.WaitForClient(ReadyDeadlineMs)) << "the saver never connected";
    // As long as the X display is given, and room for a loaded machine.
    const auto status = saver.Wait(30000);
    const std::string message = saver.Errors();
    ASSERT_TRUE(status) << "the saver still waits for the compositor";
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 1);
    EXPECT_NE(message.find("the Wayland display \"" + stalled.Socket() +
                           "\" did not answer within 10 seconds"),
              std::string::npos)
        << message;
}

}  // namespace
