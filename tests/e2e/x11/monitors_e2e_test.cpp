// The real executable on a desktop of several monitors, made on a private Xvfb with RandR's
// monitors as a settings tool splits a screen: the saver lays itself out on the primary
// monitor, every other monitor is black while it runs and follows as monitors come and go,
// and a press on any of them ends it. The desktop is painted red first, so a monitor left
// uncovered shows.
#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ExpectedPixels.h"
#include "RandrMonitors.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::MonitorArea;
using testsupport::SaverProcess;
using testsupport::WaitUntil;

constexpr uint32_t Red = 0xFF0000, Lime = 0x00FF00;

// Three monitors of two sizes side by side, the third lower than the others, so part of
// the screen lies on no monitor and stays red.
constexpr MonitorArea Left = {0, 0, 1024, 768}, Middle = {1024, 0, 800, 600},
                      Right = {1824, 168, 800, 600};
constexpr int ScreenWidth = 2624, ScreenHeight = 768;

std::string Describe(const MonitorArea& m) {
    std::ostringstream text;
    text << m.Width << "x" << m.Height << "+" << m.X << "+" << m.Y;
    return text.str();
}

class MonitorsTest : public ::testing::Test {
protected:
    MonitorsTest() : xvfb(ScreenWidth, ScreenHeight), x(xvfb.Display()), randr(x) {
        x.PaintDesktop(Red);
    }

    // The monitors "M0", "M1", ... in that order; the first shows the server's output, so
    // the output's own monitor, the whole screen, is none of them.
    void SetMonitors(const std::vector<MonitorArea>& monitors, size_t primary) {
        for (size_t i = 0; i < monitors.size(); ++i)
            randr.Set(Name(i), monitors[i], i == primary, i == 0);
    }

    static std::string Name(size_t index) { return "M" + std::to_string(index); }

    std::unique_ptr<SaverProcess> Start() {
        return std::make_unique<SaverProcess>(
            SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display()));
    }

    // Waits until every pixel of the area shows one color.
    ::testing::AssertionResult Fills(const MonitorArea& area, uint32_t color) {
        std::vector<uint32_t> pixels;
        if (WaitUntil(
                [&] {
                    pixels = x.GetImage(x.Root(), area.X, area.Y, area.Width, area.Height).Pixels;
                    return std::all_of(pixels.begin(), pixels.end(),
                                       [&](uint32_t pixel) { return pixel == color; });
                },
                10000))
            return ::testing::AssertionSuccess();
        const auto other = std::find_if(pixels.begin(), pixels.end(),
                                        [&](uint32_t pixel) { return pixel != color; });
        const auto at = other - pixels.begin();
        return ::testing::AssertionFailure()
               << Describe(area) << " is not all " << std::hex << color << ": " << *other
               << std::dec << " at " << area.X + at % area.Width << "," << area.Y + at / area.Width
               << " and "
               << std::count_if(pixels.begin(), pixels.end(),
                                [&](uint32_t pixel) { return pixel != color; }) -
                      1
               << " more";
    }

    // The saver's window takes the monitor, and the monitor shows the program laid out for
    // its size as in memory, with the readout of a move of the pointer to its middle. The
    // program counts the readout's height from the bottom of the screen it started on.
    void ExpectSaverOn(const MonitorArea& m, int startHeight = 0) {
        SCOPED_TRACE("the saver on " + Describe(m));
        std::optional<testsupport::XWindowInfo> window;
        EXPECT_TRUE(WaitUntil(
            [&] {
                window = x.FindTopLevel("TavroSaver01");
                return window && window->X == m.X && window->Y == m.Y && window->Width == m.Width &&
                       window->Height == m.Height;
            },
            15000))
            << "the saver's window is at "
            << (window ? Describe({window->X, window->Y, window->Width, window->Height})
                       : std::string("no place"));
        const e2e::PointerMove middle = {m.Width / 2, m.Height / 2};
        const auto inMemory = e2e::HeadlessScreens(m.Width, m.Height, {middle});
        x.MovePointer(m.X + middle.X, m.Y + middle.Y);
        EXPECT_TRUE(e2e::Shows(x, StatusLineOn(m),
                               e2e::DesignedReadout(middle, startHeight ? startHeight : m.Height),
                               15000));
        EXPECT_TRUE(e2e::FramesShowAsInMemory(x, inMemory[1], m.Width, 10000, {m.X, m.Y}));
    }

    static e2e::Area StatusLineOn(const MonitorArea& m) {
        return e2e::StatusLineOn(m.Width, m.Height, {m.X, m.Y});
    }

    // Hides the area under a window of the test's own and shows it again: the saver's window
    // must draw it anew, once it has handled everything that came before.
    void ExposeAgain(const e2e::Area& area) {
        Display* display = x.Raw();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = Lime;
        const Window over =
            XCreateWindow(display, x.Root(), area.X, area.Y, static_cast<unsigned>(area.Width),
                          static_cast<unsigned>(area.Height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, over);
        x.Sync();
        EXPECT_TRUE(WaitUntil([&] { return x.GetPixel(x.Root(), area.X, area.Y) == Lime; }, 5000));
        XDestroyWindow(display, over);
        x.Sync();
    }

    testsupport::Xvfb xvfb;
    testsupport::XClient x;
    testsupport::RandrMonitors randr;
};

struct MonitorsCase {
    const char* Name;
    std::vector<MonitorArea> Monitors;
    size_t Primary;
};

void PrintTo(const MonitorsCase& c, std::ostream* os) {
    *os << c.Name;
}

class PrimaryTest : public MonitorsTest, public ::testing::WithParamInterface<MonitorsCase> {};

// Each monitor shows either the saver or black; the screen beyond the monitors stays as it
// was. The pointer's moves over another monitor leave the readout as it was, and a press
// there ends the saver: every monitor but the primary one takes its turn across the cases.
TEST_P(PrimaryTest, TheSaverOnThePrimaryMonitorAndEveryOtherOneBlack) {
    const MonitorsCase& c = GetParam();
    SetMonitors(c.Monitors, c.Primary);
    auto saver = Start();
    const MonitorArea& primary = c.Monitors[c.Primary];
    ExpectSaverOn(primary);
    for (size_t i = 0; i < c.Monitors.size(); ++i)
        if (i != c.Primary) {
            EXPECT_TRUE(Fills(c.Monitors[i], 0)) << "monitor " << i;
        }
    EXPECT_TRUE(Fills({1024, 600, 800, 168}, Red)) << "the part of the screen on no monitor";

    const e2e::Area statusLine = StatusLineOn(primary);
    const auto readout =
        e2e::DesignedReadout({primary.Width / 2, primary.Height / 2}, primary.Height);
    for (size_t i = 0; i < c.Monitors.size(); ++i) {
        if (i == c.Primary)
            continue;
        const MonitorArea& other = c.Monitors[i];
        x.MovePointer(other.X + 5, other.Y + other.Height - 5);
        // Not the middle: counted from the other monitor's corner, that would read as the
        // readout already shows.
        x.MovePointer(other.X + other.Width / 3, other.Y + other.Height / 4);
    }
    ExposeAgain(statusLine);
    EXPECT_TRUE(e2e::Shows(x, statusLine, readout))
        << "the readout changed with moves over the other monitors";

    const MonitorArea& pressed = c.Monitors[(c.Primary + 1) % c.Monitors.size()];
    x.ClickAt(pressed.X + pressed.Width / 3, pressed.Y + pressed.Height / 3);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, PrimaryTest,
    ::testing::Values(MonitorsCase{"TwoThePrimaryFirst", {Left, Middle}, 0},
                      MonitorsCase{"TwoThePrimarySecond", {Left, Middle}, 1},
                      MonitorsCase{"ThreeThePrimaryFirst", {Left, Middle, Right}, 0},
                      MonitorsCase{"ThreeThePrimarySecond", {Left, Middle, Right}, 1},
                      MonitorsCase{"ThreeThePrimaryThird", {Left, Middle, Right}, 2}),
    [](const auto& info) { return info.param.Name; });

// Monitors plugged in and out while the saver runs: a new one turns black at once, one that
// goes shows the desktop again, and when another monitor becomes the primary one the saver
// moves there and the one it left turns black.
TEST_F(MonitorsTest, TheCoversFollowMonitorsThatComeAndGo) {
    SetMonitors({Left, Middle}, 0);
    auto saver = Start();
    ExpectSaverOn(Left);
    EXPECT_TRUE(Fills(Middle, 0));
    EXPECT_TRUE(Fills(Right, Red));

    randr.Set(Name(2), Right, false);
    randr.Announce();
    EXPECT_TRUE(Fills(Right, 0)) << "the monitor that came is not covered";

    randr.Remove(Name(1));
    randr.Announce();
    EXPECT_TRUE(Fills(Middle, Red)) << "the monitor that went is still covered";
    EXPECT_TRUE(Fills(Right, 0));

    randr.Set(Name(2), Right, true);
    randr.Announce();
    ExpectSaverOn(Right, Left.Height);
    EXPECT_TRUE(Fills(Left, 0)) << "the monitor the saver left is not covered";
    EXPECT_TRUE(Fills(Middle, Red));

    x.ClickAt(Left.X + 100, Left.Y + 100);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// Monitors set as xrandr --setmonitor sets them, which the server tells nobody of: the saver
// follows them once the screen's windows change, as they do when anything opens or closes.
TEST_F(MonitorsTest, MonitorsSetWithoutAnEventAreFollowedOnceTheWindowsChange) {
    auto saver = Start();
    ASSERT_TRUE(x.WaitForTopLevel("TavroSaver01", 15000));
    SetMonitors({Left, Middle}, 0);
    ExposeAgain({Middle.X + 100, 100, 50, 50});
    ExpectSaverOn(Left, ScreenHeight);
    EXPECT_TRUE(Fills(Middle, 0)) << "the monitor set meanwhile is not covered";
    x.ClickAt(Middle.X + 100, Middle.Y + 100);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// Where a button is pressed: on the saver's window or on the black cover of another monitor.
struct ButtonCase {
    const char* Name;
    unsigned Button;
    bool OnCover;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.Name;
}

class ButtonTest : public MonitorsTest, public ::testing::WithParamInterface<ButtonCase> {};

// A turn or tilt of the wheel (X buttons 4 to 7) ends nothing, wherever it happens; a press
// of any button, the side buttons 8 and 9 included, ends the saver, on its window and on a
// cover alike.
TEST_P(ButtonTest, APressEndsItAndTheWheelDoesNot) {
    const ButtonCase& c = GetParam();
    SetMonitors({Left, Middle}, 0);
    auto saver = Start();
    ASSERT_TRUE(x.WaitForTopLevel("TavroSaver01", 15000));
    const e2e::PointerMove there = c.OnCover ? e2e::PointerMove{Middle.X + 300, 200}
                                             : e2e::PointerMove{Left.Width / 2, Left.Height / 2};
    EXPECT_TRUE(Fills(Middle, 0));
    x.MovePointer(there.X, there.Y);
    for (unsigned wheel : {4u, 5u, 6u, 7u})
        x.ClickButton(wheel);
    // A move the readout shows comes after the wheel's events, so it shows the saver has
    // taken them.
    const e2e::PointerMove probe = {700, 300};
    x.MovePointer(probe.X, probe.Y);
    EXPECT_TRUE(e2e::Shows(x, StatusLineOn(Left), e2e::DesignedReadout(probe, Left.Height)));
    ASSERT_TRUE(saver->Running()) << "the wheel ended the saver";
    x.ClickAt(there.X, there.Y, c.Button);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonTest,
                         ::testing::Values(ButtonCase{"LeftOnTheWindow", 1, false},
                                           ButtonCase{"MiddleOnACover", 2, true},
                                           ButtonCase{"RightOnTheWindow", 3, false},
                                           ButtonCase{"BackOnTheWindow", 8, false},
                                           ButtonCase{"ForwardOnTheWindow", 9, false},
                                           ButtonCase{"BackOnACover", 8, true},
                                           ButtonCase{"ForwardOnACover", 9, true}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
