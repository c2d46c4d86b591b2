// What every port of the windowing layer must do, as the class library relies on it, held
// against what the desktop beneath really shows and sends. Each case is run on every port
// through that port's driver (PortDriver.h); where a desktop cannot do what a case needs,
// the case skips and says why.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Conformance.h"
#include "Loop.h"
#include "support/Deadline.h"

namespace conformance {
namespace {

using platform::Event;
using platform::EventType;
using platform::Platform;
using platform::Window;

constexpr uint32_t Teal = 0x008080;
constexpr uint32_t Orange = 0xFF8000;
constexpr uint32_t Black = 0x000000;

const TRect MainMonitor{0, 0, PortDriver::MainWidth, PortDriver::MainHeight};

TPoint Centre(const TRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

}  // namespace

void Conformance::SetUp() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    driver_ = &GetParam().Driver();
    if (Unable why = driver_->WhyNoDesktop())
        GTEST_SKIP() << *why;
    const std::string fault = driver_->KnownFault(name.substr(0, name.find('/')));
    // CONFORMANCE_KNOWN_FAULTS=run holds a port to those cases too, to see a mend pass.
    const char* run = std::getenv("CONFORMANCE_KNOWN_FAULTS");
    if (!fault.empty() && !(run && std::string(run) == "run"))
        GTEST_SKIP() << "a fault of this port not mended yet: " << fault;
    driver_->ResetDesktop();
    platform_ = driver_->MakePlatform();
    loop_ = std::make_unique<Loop>(*platform_);
}

void Conformance::Release() {
    loop_.reset();
    platform_.reset();
}

std::unique_ptr<Window> Conformance::Shown(uint32_t rgb) {
    std::string wrong;
    auto window = ShowFullScreen(*platform_, *driver_, *loop_, rgb, wrong);
    EXPECT_TRUE(wrong.empty()) << "the full-screen window does not show: " << wrong;
    return window;
}

namespace {

// Another thread's Wake ends a wait without limit, whether it comes before the wait or
// during it: a worker that has finished a picture must reach the loop.
TEST_P(Conformance, WakeFromAnotherThreadEndsAnUnlimitedWait) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        std::thread waker([this] { Port().Wake(); });
        // A wait that never ends is a failure of its own, not a stuck run.
        testsupport::Watchdog watchdog(DeadlineMs);
        Event event;
        bool waited = false;
        do
            waited = Port().WaitEvent(event, -1);
        while (waited && event.Type != EventType::Wake);
        waker.join();
        ASSERT_TRUE(waited) << "an unlimited wait ran out";
        EXPECT_EQ(event.Target, nullptr);
    }
}

// A present puts exactly its rectangles on the screen: what the surface holds outside them
// stays off the screen.
TEST_P(Conformance, PresentPutsExactlyItsRectanglesOnTheScreen) {
    auto window = Shown(Teal);
    ASSERT_FALSE(HasFailure());
    const platform::PixelBuffer surface = window->Surface();
    Fill(surface, {0, 0, surface.Width, surface.Height}, Orange);
    const std::vector<TRect> rects{{10, 20, 110, 70}, {300, 200, 341, 263}, {0, 470, 640, 480}};
    window->Present(rects);
    const auto inRects = [&](int x, int y) {
        for (const TRect& r : rects)
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                return true;
        return false;
    };
    std::string wrong;
    // Once the rectangles show, the present is done: the rest must still be the old pixels.
    for (const TRect& r : rects)
        ASSERT_TRUE(Shows(
            Driver(), Events(), r, [](int, int) { return Orange; }, wrong))
            << "a presented rectangle: " << wrong;
    EXPECT_TRUE(Shows(
        Driver(), Events(), MainMonitor,
        [&](int x, int y) { return inRects(x, y) ? Orange : Teal; }, wrong))
        << "outside the rectangles: " << wrong;
}

// A new size of a full-screen window reaches the program in Width and Height, and the
// surface it fetches then has it and fills the monitor.
TEST_P(Conformance, ResizedCarriesTheNewSizeInWidthAndHeight) {
    auto window = Shown(Teal);
    ASSERT_FALSE(HasFailure());
    if (Unable why = Driver().ResizeMainMonitor(800, 600))
        GTEST_SKIP() << *why;
    Event resized;
    ASSERT_TRUE(Events().Take(
        [&](const Event& e) { return e.Type == EventType::Resized && e.Target == window.get(); },
        resized))
        << "no Resized for the full-screen window";
    EXPECT_EQ(resized.Width, 800);
    EXPECT_EQ(resized.Height, 600);
    const platform::PixelBuffer surface = window->Surface();
    ASSERT_EQ(surface.Width, 800);
    ASSERT_EQ(surface.Height, 600);
    Fill(surface, {0, 0, 800, 600}, Orange);
    window->Present({TRect{0, 0, 800, 600}});
    std::string wrong;
    EXPECT_TRUE(Shows(
        Driver(), Events(), {0, 0, 800, 600}, [](int, int) { return Orange; }, wrong))
        << wrong;
}

// A press on the black cover over another monitor asks the window to close, as its close
// button would: a person who touches any screen means to leave the saver.
TEST_P(Conformance, APressOnACoverIsACloseRequestForItsWindow) {
    TRect side;
    if (Unable why = Driver().AddMonitor(side))
        GTEST_SKIP() << *why;
    auto window = Shown(Teal);
    ASSERT_FALSE(HasFailure());
    std::string wrong;
    ASSERT_TRUE(Shows(
        Driver(), Events(), side, [](int, int) { return Black; }, wrong))
        << "the other monitor is not covered: " << wrong;
    Events().Drain(50);
    Events().Forget();

    const TPoint at = Centre(side);
    Driver().MovePointer(at.X, at.Y);
    Driver().Press();
    Driver().Release();
    Event close;
    ASSERT_TRUE(
        Events().Take([](const Event& e) { return e.Type == EventType::CloseRequest; }, close))
        << "a press on the cover asked nothing";
    EXPECT_EQ(close.Target, window.get());
    for (const Event& e : Events().Seen())
        EXPECT_NE(e.Type, EventType::MouseDown) << "the press also reached a window";
}

// A monitor that comes is covered black at once, one that goes takes its cover with it,
// and the main monitor keeps the window's pixels throughout; the same monitor coming back
// is covered again.
TEST_P(Conformance, MonitorsThatComeAndGoAreCoveredWhileTheyAreThere) {
    auto window = Shown(Teal);
    ASSERT_FALSE(HasFailure());
    std::string wrong;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("monitor added " + std::to_string(round + 1) + " times");
        TRect side;
        if (Unable why = Driver().AddMonitor(side))
            GTEST_SKIP() << *why;
        EXPECT_TRUE(Shows(
            Driver(), Events(), side, [](int, int) { return Black; }, wrong))
            << "the new monitor is not covered: " << wrong;
        EXPECT_TRUE(Shows(
            Driver(), Events(), MainMonitor, [](int, int) { return Teal; }, wrong))
            << "the main monitor lost the window: " << wrong;
        uint32_t beneath = 0;
        if (Unable why = Driver().RemoveMonitor(beneath))
            GTEST_SKIP() << "the monitor came and was covered; " << *why;
        EXPECT_TRUE(Shows(
            Driver(), Events(), side, [&](int, int) { return beneath; }, wrong))
            << "the cover outlived its monitor: " << wrong;
        EXPECT_TRUE(Shows(
            Driver(), Events(), MainMonitor, [](int, int) { return Teal; }, wrong))
            << "the main monitor lost the window: " << wrong;
        for (const Event& e : Events().Seen())
            EXPECT_TRUE(e.Type != EventType::CloseRequest && e.Type != EventType::Quit)
                << "a monitor's change asked the program to leave";
        Events().Forget();
    }
}

// The session's quit signal becomes Quit, the program's way out through its loop. Run in a
// child process: on a port whose signal also starts a deadline, the child ends soon after
// anyway, and only what it printed tells whether the loop heard of it first.
TEST_P(Conformance, AQuitSignalBecomesQuit) {
    if (Unable why = Driver().WhyNoQuitSignal())
        GTEST_SKIP() << *why;
    // The child makes its own; a port may allow one platform at a time.
    Release();
    EXPECT_EXIT(
        {
            auto port = Driver().MakePlatform();
            Driver().SendQuitSignal();
            Loop loop(*port);
            Event quit;
            const bool took =
                loop.Take([](const Event& e) { return e.Type == EventType::Quit; }, quit);
            std::fprintf(stderr, took && !quit.Target ? "took Quit\n" : "no Quit\n");
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "took Quit");
}

// Events of a window the program has destroyed are dropped, not handed to another window:
// a press on the saver's window that was already on its way when the window went must not
// press a button of the error box beneath.
TEST_P(Conformance, EventsOfADestroyedWindowAreDropped) {
    auto window = Shown(Teal);
    ASSERT_FALSE(HasFailure());
    // A small window over it, wherever the desktop puts it, and away from the press.
    platform::WindowOptions options;
    options.Title = "beneath";
    options.Bounds = {0, 0, 200, 150};
    std::unique_ptr<Window> beneath = Port().CreateWindow(options);
    beneath->Show();
    Events().Drain(50);
    Events().Forget();

    Driver().MovePointer(600, 440);
    Driver().Press();
    Driver().Release();
    const Window* gone = window.get();
    window.reset();
    Events().Drain();
    for (const Event& e : Events().Seen()) {
        EXPECT_NE(e.Target, gone) << "an event of the destroyed window";
        EXPECT_TRUE(e.Type != EventType::MouseDown && e.Type != EventType::MouseUp)
            << "the press on the destroyed window reached another";
    }
}

// The pointer reaches the window, and still does after its device went away and came back
// (a mouse unplugged and plugged in again, a dock).
TEST_P(Conformance, APointerThatGoesAndComesBackStillDelivers) {
    auto window = Shown(Teal);
    ASSERT_FALSE(HasFailure());
    // A device that comes back may take the desktop a moment to announce: the person
    // presses again until the press arrives, within the deadline.
    const auto pressAt = [&](int x, int y) {
        Events().Forget();
        Event down;
        bool delivered = false;
        for (const uint64_t end = Events().Now() + DeadlineMs;
             !delivered && Events().Now() < end;) {
            Driver().MovePointer(x, y);
            Driver().Press();
            Driver().Release();
            delivered = Events().Take([](const Event& e) { return e.Type == EventType::MouseDown; },
                                      down, 250);
        }
        ASSERT_TRUE(delivered) << "no press at (" << x << ", " << y << ")";
        EXPECT_EQ(down.Target, window.get());
        EXPECT_EQ(down.X, x);
        EXPECT_EQ(down.Y, y);
        EXPECT_EQ(down.MouseButton, platform::Button::Left);
    };
    pressAt(100, 120);
    if (Unable why = Driver().UnplugPointer())
        GTEST_SKIP() << *why;
    Events().Drain(50);
    Driver().PlugPointer();
    pressAt(400, 300);
}

// Drawing after a present and the next turn of the loop never changes what that present put
// on the screen: the desktop may still be reading the surface, and the program must not draw
// over pixels it reads. The next frame shows only once it is presented.
TEST_P(Conformance, DrawingAfterAPresentNeverReachesTheScreenUnpresented) {
    auto window = Shown(Black);
    ASSERT_FALSE(HasFailure());
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("frame " + std::to_string(round + 1));
        const uint32_t presented = round % 2 ? Orange : Teal;
        platform::PixelBuffer surface = window->Surface();
        Fill(surface, {0, 0, surface.Width, surface.Height}, presented);
        window->Present({TRect{0, 0, surface.Width, surface.Height}});
        // As a worker's queued picture step draws the next frame: as soon as the wake-up it
        // sent is taken.
        Events().TakeWake();
        surface = window->Surface();
        Fill(surface, {0, 0, surface.Width, surface.Height}, 0xFFFFFF);
        std::string wrong;
        EXPECT_TRUE(Shows(
            Driver(), Events(), MainMonitor, [&](int, int) { return presented; }, wrong))
            << wrong;
        Events().Drain(50);
        EXPECT_TRUE(Shows(
            Driver(), Events(), MainMonitor, [&](int, int) { return presented; }, wrong))
            << "later: " << wrong;
    }
}

}  // namespace
}  // namespace conformance
