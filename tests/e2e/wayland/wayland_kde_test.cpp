// The real executable on a private KDE Plasma compositor (kwin_wayland, virtual backend, two
// outputs), which has the layer shell: the saver covers both outputs with overlay surfaces,
// on the one named when asked (read from the saver's side of the connection, libwayland's
// WAYLAND_DEBUG trace); swayidle, which Plasma users run for it, starts it there once the seat
// has been idle; a press on its window or on the cover ends it; and a move draws the crosshair
// and the readout at the pixel under the pointer, the readout as FreeType draws its text, on
// outputs at scale 1 and at 1.5, where every move's readout shows with the move (read from
// kwin's screenshots of what the outputs show).
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ExpectedPixels.h"
#include "Kwin.h"
#include "OutputLooks.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "Subprocess.h"
#include "TempFile.h"
#include "WaylandTrace.h"
#include "support/ReferenceDrawings.h"

namespace {

using testsupport::SaverProcess;
using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int ReadyDeadlineMs = 20000;
// Each output's size in kwin's logical units.
constexpr int Width = 1280, Height = 720;
constexpr const char* Main = "Virtual-0";
constexpr const char* Cover = "Virtual-1";
constexpr uint32_t Black = 0x000000;
using e2e::CrossOnBlack;
// After a move the readout goes up with the next frame; the deadline leaves a loaded machine
// and a screenshot in software their time, and lies well under the picture step's three
// seconds, until which a readout kwin left unshown would stay so.
constexpr int ReadoutDeadlineMs = 1500;
constexpr int PictureStepMs = 3000;

// The name of the output the saver's first overlay surface (its own window) went on.
std::string MainOutputName(const std::string& trace) {
    const std::string first = testsupport::Between(
        testsupport::Between(trace, ".get_layer_surface(", ")"), ", wl_output@", ",");
    return first.empty() ? "no overlay surface"
                         : testsupport::OutputNames(trace)["wl_output@" + first];
}

// The status line in its own place on the output, more than 100 of its pixels silver.
constexpr e2e::StatusLineRule StatusLine{};
using e2e::AllBlack;

// The crosshair's lines through `at`, read where they cross nothing else: above the frames
// and above the status line, left of the frames and right of all but short of where the
// program ends its lines (1500 pixels from the left, 1300 down); where they cross, the color
// stays.
bool ShowsTheCrosshairAt(const testsupport::Shot& shot, e2e::PointerMove at) {
    constexpr int LineEnd = 1500;
    const int right = std::min(shot.Width, LineEnd) - 20;
    return shot.At(at.X, 20) == CrossOnBlack && shot.At(at.X, shot.Height - 60) == CrossOnBlack &&
           shot.At(right, at.Y) == CrossOnBlack && shot.At(5, at.Y) == CrossOnBlack &&
           shot.At(at.X, at.Y) == Black;
}

// One kwin for all cases of a suite, its outputs at `ScaleTenths` / 10 real pixels to the
// logical unit.
template <int ScaleTenths>
class KwinTest : public ::testing::Test {
protected:
    static constexpr double Scale = ScaleTenths / 10.0;

    static void SetUpTestSuite() {
        if (testsupport::Kwin::Unavailable())
            return;
        try {
            kwin = new testsupport::Kwin(Width, Height, 2, Scale);
        } catch (const std::runtime_error& error) {
            failed = new std::string(error.what());
        }
    }
    static void TearDownTestSuite() {
        delete kwin;
        kwin = nullptr;
        delete failed;
        failed = nullptr;
    }
    void SetUp() override {
        if (auto why = testsupport::Kwin::Unavailable())
            GTEST_SKIP() << *why;
        if (!kwin)
            GTEST_SKIP() << "kwin cannot run here: " << (failed ? *failed : "");
    }
    void SkipWithoutInput() {
        if (auto why = testsupport::Kwin::InputUnavailable())
            GTEST_SKIP() << *why;
    }

    // The saver on kwin, its side of the connection traced into its standard error.
    static SaverProcess::Options Saver() {
        auto options = SaverProcess::OnCompositor(SAVER_EXECUTABLE, kwin->Environment());
        options.SetEnv["WAYLAND_DEBUG"] = "1";
        options.UnsetEnv.push_back("TAVROSAVER_OUTPUT");
        options.EchoErrors = false;
        return options;
    }
    // swayidle on kwin, which starts the saver, both traced into `trace`.
    Subprocess::Options Swayidle(const std::vector<std::string>& argv) const {
        Subprocess::Options options;
        options.Argv = argv;
        options.SetEnv = kwin->Environment();
        options.SetEnv["WAYLAND_DEBUG"] = "1";
        options.StderrPath = trace.Path();
        options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW", "TAVROSAVER_OUTPUT"};
        return options;
    }

    // Both outputs covered by overlay surfaces, and a dozen pictures up (the message rises a
    // step every 200 ms), read from the trace `read` gives.
    template <class ReadTrace>
    ::testing::AssertionResult WaitForSaver(ReadTrace read) {
        std::string seen;
        const bool up = WaitUntil(
            [&] {
                seen = read();
                return testsupport::CountOf(seen, ".get_layer_surface(") >= 2 &&
                       testsupport::CountOf(seen, ".attach(wl_buffer@") >= 12;
            },
            ReadyDeadlineMs, 50);
        if (up)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the saver is not up: " << testsupport::CountOf(seen, ".get_layer_surface(")
               << " overlay surfaces, " << testsupport::CountOf(seen, ".attach(wl_buffer@")
               << " pictures\n"
               << kwin->Log();
    }

    // The output's pixels now, or nothing while kwin gives none.
    static std::optional<testsupport::Shot> Look(const std::string& output) {
        return e2e::Look(*kwin, output);
    }

    // The saver as a user sees it: its status line at the bottom of the main output, at that
    // output's size in real pixels, and the cover black all over.
    ::testing::AssertionResult WaitForScreens() {
        const int realWidth = static_cast<int>(Width * Scale),
                  realHeight = static_cast<int>(Height * Scale);
        std::optional<testsupport::Shot> main, cover;
        const bool up = WaitUntil(
            [&] {
                main = Look(Main);
                if (!main || main->Width != realWidth || main->Height != realHeight ||
                    !e2e::ShowsTheStatusLine(*main, StatusLine))
                    return false;
                cover = Look(Cover);
                return cover && AllBlack(*cover);
            },
            ReadyDeadlineMs, 20);
        if (up)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the saver does not show: main output "
               << (main ? std::to_string(main->Width) + "x" + std::to_string(main->Height)
                        : std::string("unread"))
               << ", cover " << (cover ? (AllBlack(*cover) ? "black" : "not black") : "unread");
    }

    // The saver, up as a user sees it (WaitForSaver, WaitForScreens); nothing, and a failure,
    // when it does not come up.
    std::unique_ptr<SaverProcess> StartSaver() {
        auto saver = std::make_unique<SaverProcess>(Saver());
        ::testing::AssertionResult up = WaitForSaver([&] { return saver->Errors(); });
        if (up)
            up = WaitForScreens();
        if (up)
            return saver;
        ADD_FAILURE() << up.message() << "\n" << kwin->Log();
        return nullptr;
    }

    // Which frames show their pictures on the main output: a tenth of each frame's own area at
    // least is lit, from one look; nothing while the output cannot be read.
    static std::optional<std::array<bool, 3>> FramesShowing() {
        const auto shot = Look(Main);
        if (!shot)
            return std::nullopt;
        std::array<bool, 3> showing{};
        for (size_t i = 0; i < showing.size(); ++i)
            showing[i] = e2e::Lit(e2e::Crop(shot->Pixels, shot->Width, e2e::FrameAreas[i]));
        return showing;
    }

    // Until a picture step has just changed which frames show (four steps of the five do;
    // a step comes every three seconds).
    static ::testing::AssertionResult WaitForAPictureStep() {
        auto before = FramesShowing();
        const bool stepped = WaitUntil(
            [&] {
                const auto now = FramesShowing();
                if (!before)
                    before = now;
                return before && now && *now != *before;
            },
            2 * PictureStepMs + 3000, 20);
        if (stepped)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no picture step changed the frames";
    }

    // The main output as a user sees it, one screenshot a look.
    static e2e::ScreenReader OnMain() {
        return [](const e2e::Area& area) { return e2e::Crop(Look(Main), area); };
    }

    // The pointer moved to `logical` on the main output: the crosshair goes through the real
    // pixel under it and the readout names that pixel, counted from the bottom left, as the
    // font file draws it, within `deadlineMs`.
    void MoveAndExpectTheReadout(e2e::PointerMove logical, int deadlineMs) {
        const e2e::PointerMove real{static_cast<int>(logical.X * Scale),
                                    static_cast<int>(logical.Y * Scale)};
        const int realHeight = static_cast<int>(Height * Scale);
        SCOPED_TRACE("the pointer at " + std::to_string(logical.X) + "," +
                     std::to_string(logical.Y) + " logical, " + std::to_string(real.X) + "," +
                     std::to_string(real.Y) + " real");
        kwin->MoveTo(logical.X, logical.Y);
        EXPECT_TRUE(
            e2e::Shows(OnMain(), e2e::StatusLineOn(static_cast<int>(Width * Scale), realHeight),
                       testsupport::ReferenceReadout(real.X, real.Y, realHeight), deadlineMs));
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto shot = Look(Main);
                return shot && ShowsTheCrosshairAt(*shot, real);
            },
            deadlineMs, 20))
            << "no crosshair at " << real.X << "," << real.Y;
    }

    static testsupport::Kwin* kwin;
    static std::string* failed;
    testsupport::TempFile trace{"saver-kwin-trace"};
};

template <int ScaleTenths>
testsupport::Kwin* KwinTest<ScaleTenths>::kwin = nullptr;
template <int ScaleTenths>
std::string* KwinTest<ScaleTenths>::failed = nullptr;

using SaverOnKwinTest = KwinTest<10>;
using SaverOnScaledKwinTest = KwinTest<15>;

TEST_F(SaverOnKwinTest, CoversBothOutputsOnTheOneNamedAndEndsWithZeroOnSigterm) {
    for (const char* chosen : {"Virtual-1", "Virtual-0"}) {
        SCOPED_TRACE(chosen);
        auto options = Saver();
        options.SetEnv["TAVROSAVER_OUTPUT"] = chosen;
        SaverProcess saver(options);
        ASSERT_TRUE(WaitForSaver([&] { return saver.Errors(); }));
        EXPECT_EQ(MainOutputName(saver.Errors()), chosen);
        EXPECT_EQ(testsupport::BufferReusedBeforeRelease(saver.Errors()), "");
        saver.Signal(SIGTERM);
        EXPECT_EQ(testsupport::SaverExitCode(saver), 0);
    }
}

// A press anywhere but on the status line ends the saver with 0: on its own window, and on the
// black cover of the other output.
TEST_F(SaverOnKwinTest, APressOnTheWindowOrOnTheCoverEndsItWithZero) {
    SkipWithoutInput();
    struct Place {
        const char* Name;
        e2e::PointerMove At;
    };
    for (const Place& place : {Place{"on the window", {1100, 300}},
                               Place{"on the cover", {Width + Width / 2, Height / 2}}}) {
        SCOPED_TRACE(place.Name);
        const auto saver = StartSaver();
        ASSERT_TRUE(saver);
        kwin->MoveTo(place.At.X, place.At.Y);
        kwin->Click(BTN_LEFT);
        EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
    }
}

// A mouse unplugged and plugged in again while the saver runs: the saver takes the new
// pointer, and its press ends it with 0.
TEST_F(SaverOnKwinTest, AMousePluggedInAgainEndsIt) {
    SkipWithoutInput();
    kwin->MoveTo(Width + 100, 100);
    const auto saver = StartSaver();
    ASSERT_TRUE(saver);
    kwin->ReplugPointer();
    // The saver let the old pointer go and took the new one (its trace).
    EXPECT_TRUE(
        WaitUntil([&] { return testsupport::CountOf(saver->Errors(), ".get_pointer(") >= 2; },
                  ReadyDeadlineMs, 20))
        << testsupport::CountOf(saver->Errors(), ".get_pointer(") << " pointers taken";
    kwin->MoveTo(1100, 300);
    kwin->Click(BTN_LEFT);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// Each move draws the crosshair through the pixel under the pointer and the readout names it,
// as the font file draws the text. The points lie right of the frames and clear of the
// message's column.
TEST_F(SaverOnKwinTest, AMoveDrawsTheCrosshairAndTheReadoutAtItsPixel) {
    SkipWithoutInput();
    kwin->MoveTo(Width + 100, 100);
    const auto saver = StartSaver();
    ASSERT_TRUE(saver);
    for (const e2e::PointerMove at : {e2e::PointerMove{1100, 650}, e2e::PointerMove{1000, 600}})
        MoveAndExpectTheReadout(at, 5000);
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// On outputs drawn at 1.5 real pixels to kwin's unit, six moves in a row: each one's readout
// is on the screen with the move, at the real pixel. The moves start right after a picture
// step, which repaints the whole window: a readout kwin left unshown would stay so until the
// next step, three seconds on, past the deadline. Even logical places, so the real pixel
// is whole; the fifth's status line and crosshair reach the bottom edge of the buffer.
TEST_F(SaverOnScaledKwinTest, EveryMoveShowsItsReadoutAtTheRealPixelWithTheMove) {
    SkipWithoutInput();
    kwin->MoveTo(Width + 100, 100);
    const auto saver = StartSaver();
    ASSERT_TRUE(saver);
    ASSERT_TRUE(WaitForAPictureStep());
    for (const e2e::PointerMove at :
         {e2e::PointerMove{600, 420}, e2e::PointerMove{660, 500}, e2e::PointerMove{720, 560},
          e2e::PointerMove{780, 600}, e2e::PointerMove{840, 640}, e2e::PointerMove{940, 400}})
        MoveAndExpectTheReadout(at, ReadoutDeadlineMs);
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// As a Plasma user sets it up: swayidle, through kwin's ext-idle-notify, starts the saver once
// the seat has been idle for a second.
TEST_F(SaverOnKwinTest, SwayidleStartsItWhenIdle) {
    std::unique_ptr<Subprocess> swayidle;
    try {
        swayidle = std::make_unique<Subprocess>(
            Swayidle({"swayidle", "-w", "timeout", "1", SAVER_EXECUTABLE}));
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "swayidle cannot run: " << error.what();
    }
    EXPECT_TRUE(WaitForSaver([&] { return trace.Read(); }));
    ASSERT_TRUE(swayidle->Running()) << swayidle->Describe();
}

}  // namespace
