// The real executable on a private headless sway with two outputs: the saver draws on the
// first and covers the second with black, and ends with status 0 however the person or the
// session asks it to.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "Subprocess.h"
#include "Sway.h"
#include "VirtualKeyboard.h"
#include "VirtualPointer.h"
#include "Weston.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1280, Height = 720;
constexpr uint32_t Black = 0x000000;
// The saver's status line: its silver text in the bottom rows of the output, whatever its
// size.
constexpr e2e::StatusLineRule StatusLine{.BottomRows = 40, .AtLeast = 100};

struct Ending {
    const char* Name;
    // Asks the running saver to end.
    std::function<void(testsupport::VirtualPointer&, Subprocess&)> Ask;
};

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

// Asks the saver to end as a session does (SIGTERM): it must end, with status 0.
::testing::AssertionResult EndsWithZeroOnSigterm(Subprocess& saver) {
    saver.Signal(SIGTERM);
    const auto status = saver.Wait(10000);
    if (!status)
        return ::testing::AssertionFailure() << "the saver did not end";
    if (!status->Exited || status->Code != 0)
        return ::testing::AssertionFailure() << status->ToString();
    return ::testing::AssertionSuccess();
}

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

    // The saver, or with `fault` the saver with that fault (see tests/e2e/ErrorBoxSaver.cpp);
    // `environment` is set for it too.
    std::unique_ptr<SaverProcess> Start(
        const std::map<std::string, std::string>& fault = {},
        const std::map<std::string, std::string>& environment = {}) {
        SaverProcess::Options options = SaverProcess::OnCompositor(
            fault.empty() ? SAVER_EXECUTABLE : SAVER_ERRORBOX_EXECUTABLE, sway->Environment());
        options.SetEnv.insert(fault.begin(), fault.end());
        options.SetEnv.insert(environment.begin(), environment.end());
        return std::make_unique<SaverProcess>(options);
    }

    // The saver's status line is up on `main`, and `cover`, if named, is black all over.
    ::testing::AssertionResult WaitForSaver(const std::string& main = "HEADLESS-1",
                                            const std::string& cover = "HEADLESS-2") {
        return e2e::WaitForSaver(*sway, main, cover, StatusLine, 20000, 50);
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
            e2e::Crop(shot.Pixels, shot.Width, {left, top, width, HeightOfShortText}), width);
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
    // The key that dismisses it (an evdev code), or 0 for a click on OK.
    uint32_t Key = 0;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.Name;
}

const BoxCase BoxCases[] = {
    {"OverTheRunningSaver", {{"SAVER_TEST_BOXES", "1"}}, true},
    // A picture record that cannot be read: no window to make, the box comes up alone.
    {"AloneBeforeAnyWindow", {{"SAVER_TEST_PICTURE", "broken"}}, false},
    // Keys the box takes as OK, over the saver (which keeps the keyboard while the box is
    // part of its surface) and alone.
    {"OverTheRunningSaverReturn", {{"SAVER_TEST_BOXES", "1"}}, true, KEY_ENTER},
    {"OverTheRunningSaverEscape", {{"SAVER_TEST_BOXES", "1"}}, true, KEY_ESC},
    {"OverTheRunningSaverSpace", {{"SAVER_TEST_BOXES", "1"}}, true, KEY_SPACE},
    {"AloneBeforeAnyWindowReturn", {{"SAVER_TEST_PICTURE", "broken"}}, false, KEY_ENTER},
};

class ErrorBoxOnSwayTest : public SwayTest, public ::testing::WithParamInterface<BoxCase> {
protected:
    void SetUp() override {
        SwayTest::SetUp();
        // Like the pointer, there before the saver starts.
        if (sway)
            keyboard = std::make_unique<testsupport::VirtualKeyboard>(sway->Environment());
    }
    void TearDown() override { keyboard.reset(); }

    std::unique_ptr<testsupport::VirtualKeyboard> keyboard;
};

// The box is seen, laid out as designed, above whatever else is up; OK on it, or a key it
// takes as OK, takes it away, and the program goes on (a press then ends it) or, with
// nothing under the box, ends.
TEST_P(ErrorBoxOnSwayTest, IsSeenAsDesignedAndGoesWhenDismissed) {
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

    if (c.Key) {
        keyboard->Tap(c.Key);
    } else {
        // The middle of the OK button, centred near the box's bottom.
        ClickAt(*pointer, place.Left + place.Width / 2,
                place.Top + HeightOfShortText - ButtonBelow - ButtonHeight / 2);
    }
    if (!c.OverTheSaver) {
        const auto status = saver->Wait(10000);
        ASSERT_TRUE(status) << "dismissing the box did not end the saver";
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

// On an output drawn at a larger scale, whole or not, the saver still lays itself out in
// real pixels: its status line is at the bottom of the output, not of a part of it.
struct ScaleCase {
    const char* Name;
    const char* Scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.Name;
}

const ScaleCase ScaleCases[] = {{"Twice", "2"}, {"OneAndAHalf", "1.5"}};

class ScaledOutputTest : public SwayTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaledOutputTest, LaysItselfOutInRealPixels) {
    pointer.reset();
    sway.reset();
    sway = std::make_unique<testsupport::Sway>(
        std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}},
        std::vector<std::string>{std::string("output HEADLESS-1 scale ") + GetParam().Scale});
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    EXPECT_TRUE(EndsWithZeroOnSigterm(*saver));
}

// The error box alone (no window under it) on a scaled output is its real size: as tall, in
// real pixels, as designed, read down from its caption bar left of the icon (within two
// pixels: sway resamples it at 1.5, and its frame's outer rows are not read).
TEST_P(ScaledOutputTest, AnErrorBoxAloneIsItsRealSize) {
    using namespace testsupport::error_box;
    pointer.reset();
    sway.reset();
    sway = std::make_unique<testsupport::Sway>(
        std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}},
        std::vector<std::string>{std::string("output HEADLESS-1 scale ") + GetParam().Scale});
    auto saver = Start({{"SAVER_TEST_PICTURE", "broken"}});
    int height = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const testsupport::Shot shot = sway->Screenshot("HEADLESS-1");
            int top = 0;
            while (top < Height && shot.At(Width / 2, top) != Navy)
                ++top;
            if (top == Height)
                return false;
            // Down a column left of the icon and the text, inside the frame.
            int left = Width / 2;
            while (left > 0 && shot.At(left - 1, top) == Navy)
                --left;
            const int x = left + IconLeft / 2;
            // Down to its dark frame, or the desktop around it (the corner shows it, give or
            // take the resampling's rounding).
            const uint32_t desktop = shot.At(0, 0);
            auto ends = [desktop](uint32_t pixel) {
                if (pixel == Black)
                    return true;
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                 static_cast<int>((desktop >> shift) & 0xFF)) > 2)
                        return false;
                return true;
            };
            int bottom = top;
            while (bottom < Height && !ends(shot.At(x, bottom)))
                ++bottom;
            height = bottom - top;
            return std::abs(height - HeightOfShortText) <= 2;
        },
        20000, 50))
        << "the box is " << height << " pixels tall\n"
        << saver->Describe();
    EXPECT_TRUE(EndsWithZeroOnSigterm(*saver));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledOutputTest, ::testing::ValuesIn(ScaleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SwayTest, AnOutputThatComesWhileItRunsIsCoveredAtOnce) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver()) << saver->Describe() << "\n" << sway->Log();
    ASSERT_TRUE(sway->Command({"create_output"}));
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Nothing while it is not there yet.
            const std::optional<testsupport::Shot> added = e2e::Look(*sway, "HEADLESS-3");
            return added && e2e::AllBlack(*added);
        },
        15000, 50));
    EXPECT_TRUE(EndsWithZeroOnSigterm(*saver));
}

// Outputs change under the running saver, on a sway whose outputs are windows of an X
// display (so one can go, as a monitor unplugged), the second smaller than the first: each
// case changes one, then reads one output back at its size then.
struct OutputChange {
    const char* Name;
    std::function<bool(testsupport::Sway&)> Change;
    const char* Output;
    int Width, Height;
    // The saver laid out at the output's size (its status line at the bottom), else black.
    bool ShowsTheSaver;
};

void PrintTo(const OutputChange& c, std::ostream* os) {
    *os << c.Name;
}

constexpr int SmallWidth = 800, SmallHeight = 600;

std::function<bool(testsupport::Sway&)> Unplug(const std::string& output) {
    return [output](testsupport::Sway& sway) { return sway.CloseOutput(output); };
}

std::function<bool(testsupport::Sway&)> SetMode(const std::string& output,
                                                const std::string& mode) {
    return [output, mode](testsupport::Sway& sway) {
        return sway.Command({"output", output, "mode", mode});
    };
}

const OutputChange OutputChanges[] = {
    // The saver moves to the output that is left, and lays itself out at that one's size.
    {"MainOutputGoes", Unplug("X11-1"), "X11-2", SmallWidth, SmallHeight, true},
    {"MainOutputsModeChanges", SetMode("X11-1", "800x600"), "X11-1", SmallWidth, SmallHeight, true},
    // Its cover goes, and the saver draws on.
    {"CoveredOutputGoes", Unplug("X11-2"), "X11-1", Width, Height, true},
    {"CoveredOutputsModeChanges", SetMode("X11-2", "1280x720"), "X11-2", Width, Height, false},
};

class OutputChangeTest : public ::testing::TestWithParam<OutputChange> {};

TEST_P(OutputChangeTest, TheSaverCoversTheOutputsAsTheyAreNowAndEndsWithZero) {
    const OutputChange& c = GetParam();
    if (auto why = testsupport::Sway::Unavailable())
        GTEST_SKIP() << *why;
    testsupport::Xvfb xvfb(2 * Width, Height);
    testsupport::Sway::Options options;
    options.Outputs = {{Width, Height}, {SmallWidth, SmallHeight}};
    options.X11Display = xvfb.Display();
    testsupport::Sway sway(options);
    SaverProcess saver(SaverProcess::OnCompositor(SAVER_EXECUTABLE, sway.Environment()));
    auto shows = [&](const std::string& output, int width, int height, bool saverShown,
                     std::string& seen) {
        // Nothing while the output is not there yet, or any longer.
        const std::optional<testsupport::Shot> shot = e2e::Look(sway, output);
        if (!shot)
            return false;
        seen = e2e::Describe(shot, StatusLine);
        return shot->Width == width && shot->Height == height &&
               (saverShown ? e2e::ShowsTheStatusLine(*shot, StatusLine) : e2e::AllBlack(*shot));
    };
    std::string seen = "no picture";
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::string cover;
            return shows("X11-1", Width, Height, true, seen) &&
                   shows("X11-2", SmallWidth, SmallHeight, false, cover);
        },
        20000, 50))
        << "X11-1 shows " << seen << "\n"
        << saver.Describe() << "\n"
        << sway.Log();

    ASSERT_TRUE(c.Change(sway)) << sway.Log();
    seen = "no picture";
    EXPECT_TRUE(WaitUntil([&] { return shows(c.Output, c.Width, c.Height, c.ShowsTheSaver, seen); },
                          15000, 50))
        << c.Output << " shows " << seen;
    ASSERT_TRUE(saver.Running()) << saver.Describe();
    EXPECT_TRUE(EndsWithZeroOnSigterm(saver));
}

INSTANTIATE_TEST_SUITE_P(Changes, OutputChangeTest, ::testing::ValuesIn(OutputChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

// A user names the output the saver shows on; the others are covered. A name no output has
// leaves it on the first.
struct OutputChoice {
    const char* Name;
    const char* Chosen;
    const char* Main;
    const char* Covered;
};

void PrintTo(const OutputChoice& c, std::ostream* os) {
    *os << c.Name;
}

const OutputChoice OutputChoices[] = {
    {"TheSecond", "HEADLESS-2", "HEADLESS-2", "HEADLESS-1"},
    {"TheFirst", "HEADLESS-1", "HEADLESS-1", "HEADLESS-2"},
    {"OneThatIsNotThere", "DP-9", "HEADLESS-1", "HEADLESS-2"},
};

class OutputChoiceTest : public SwayTest, public ::testing::WithParamInterface<OutputChoice> {};

TEST_P(OutputChoiceTest, TheSaverShowsOnTheOutputNamedAndCoversTheOther) {
    const OutputChoice& c = GetParam();
    // sway draws the pointer into its pictures: it rests on the saver's output, where the
    // program's pixels are not read whole.
    pointer->MoveTo((std::string(c.Main) == "HEADLESS-2" ? Width : 0) + Width / 2, Height / 2);
    auto saver = Start({}, {{"TAVROSAVER_OUTPUT", c.Chosen}});
    EXPECT_TRUE(WaitForSaver(c.Main, c.Covered)) << saver->Describe() << "\n" << sway->Log();
    EXPECT_TRUE(EndsWithZeroOnSigterm(*saver));
}

INSTANTIATE_TEST_SUITE_P(Choices, OutputChoiceTest, ::testing::ValuesIn(OutputChoices),
                         [](const auto& info) { return std::string(info.param.Name); });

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
    EXPECT_NE(saver->Errors().find("lost the connection to the Wayland display \"" + socket + "\""),
              std::string::npos)
        << saver->Errors();
}

// What the saver's connection to weston carried, as libwayland logs it (WAYLAND_DEBUG=1):
// whether it asked for a full-screen toplevel, was given the output's size, and how many
// pictures of that size it put up there since.
struct FullScreenLog {
    bool AskedForFullScreen = false;
    bool GivenTheSize = false;
    int PicturesOfTheSize = 0;
};

FullScreenLog ReadFullScreenLog(const std::string& log, int width, int height) {
    FullScreenLog read;
    const std::string size = std::to_string(width) + ", " + std::to_string(height);
    std::string surface;               // "wl_surface@19", the toplevel's
    std::vector<std::string> buffers;  // "wl_buffer@16", those of the size
    std::istringstream lines(log);
    std::string line;
    auto between = [&line](const std::string& before, const std::string& after) {
        const size_t start = line.find(before);
        if (start == std::string::npos)
            return std::string();
        const size_t from = start + before.size();
        return line.substr(from, line.find(after, from) - from);
    };
    while (std::getline(lines, line)) {
        if (line.find(".get_xdg_surface(") != std::string::npos)
            surface = between(", ", ")");
        else if (line.find("xdg_toplevel@") != std::string::npos &&
                 line.find(".set_fullscreen(wl_output@") != std::string::npos)
            read.AskedForFullScreen = true;
        else if (line.find("xdg_toplevel@") != std::string::npos &&
                 line.find(".configure(" + size + ",") != std::string::npos)
            read.GivenTheSize = true;
        else if (line.find(".create_buffer(new id ") != std::string::npos &&
                 line.find(", 0, " + size + ", ") != std::string::npos)
            buffers.push_back(between("new id ", ","));
        else if (!surface.empty() && line.find(surface + ".attach(") != std::string::npos &&
                 std::find(buffers.begin(), buffers.end(), between(".attach(", ",")) !=
                     buffers.end())
            ++read.PicturesOfTheSize;
    }
    return read;
}

// weston has no layer shell: the saver is a full-screen xdg toplevel there. weston's own
// screenshots show no full-screen surface here (only the black behind one), so the test
// reads the saver's side of the connection: full screen asked for, the output's size given,
// frame after frame of that size put up; and SIGTERM ends it with 0.
TEST(SaverOnWestonTest, IsAFullScreenToplevelOfTheOutputsSizeAndEndsWithZeroOnSigterm) {
    if (auto why = testsupport::Weston::Unavailable())
        GTEST_SKIP() << *why;
    std::unique_ptr<testsupport::Weston> weston;
    try {
        weston = std::make_unique<testsupport::Weston>(1024, 768);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "weston cannot run here: " << error.what();
    }
    SaverProcess::Options options =
        SaverProcess::OnCompositor(SAVER_EXECUTABLE, weston->Environment());
    options.SetEnv["WAYLAND_DEBUG"] = "1";
    // Its trace is read here; the log need not carry it too.
    options.EchoErrors = false;
    SaverProcess saver(options);
    FullScreenLog read;
    // The message rises a step every 200 ms: a dozen pictures are frames, not a first one.
    EXPECT_TRUE(WaitUntil(
        [&] {
            read = ReadFullScreenLog(saver.Errors(), 1024, 768);
            return read.AskedForFullScreen && read.GivenTheSize && read.PicturesOfTheSize >= 12;
        },
        20000, 50))
        << "full screen asked for: " << read.AskedForFullScreen
        << ", 1024x768 given: " << read.GivenTheSize
        << ", pictures of that size: " << read.PicturesOfTheSize << "\n"
        << saver.Describe() << "\n"
        << weston->Log();
    ASSERT_TRUE(saver.Running()) << saver.Describe();
    EXPECT_TRUE(EndsWithZeroOnSigterm(saver));
}

// Without sway: a compositor that is not there, and no X display to fall back on.
TEST(SaverWithoutCompositorTest, EndsWithOneNamingTheDisplayItTried) {
    SaverProcess saver(SaverProcess::OnCompositor(
        SAVER_EXECUTABLE, {{"XDG_RUNTIME_DIR", ::testing::TempDir()},
                           {"WAYLAND_DISPLAY", "no-such-wayland-display"}}));
    const auto status = saver.Wait(10000);
    ASSERT_TRUE(status) << "the saver did not end";
    EXPECT_TRUE(status->Exited && status->Code == 1) << status->ToString();
    EXPECT_NE(
        saver.Errors().find("cannot connect to the Wayland display \"no-such-wayland-display\""),
        std::string::npos)
        << saver.Errors();
}

// A compositor that cannot be reached, with an X display beside it: the saver runs there.
TEST(SaverWithoutCompositorTest, FallsBackToTheXDisplay) {
    testsupport::Xvfb xvfb(1024, 768);
    testsupport::XClient x(xvfb.Display());
    SaverProcess::Options options = SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display());
    options.SetEnv["XDG_RUNTIME_DIR"] = ::testing::TempDir();
    options.SetEnv["WAYLAND_DISPLAY"] = "no-such-wayland-display";
    options.UnsetEnv = {"XSCREENSAVER_WINDOW"};
    SaverProcess saver(options);
    EXPECT_TRUE(WaitUntil([&] { return x.FindTopLevel("TavroSaver01").has_value(); }, 15000))
        << saver.Describe();
    EXPECT_TRUE(EndsWithZeroOnSigterm(saver));
}

}  // namespace
