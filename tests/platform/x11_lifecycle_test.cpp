// The X11 port starting and stopping on a private Xvfb, and failing to start with a message
// that says why.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "QuitSignals.h"
#include "WakeUp.h"
#include "X11Session.h"

namespace platformtest {
namespace {

TEST(X11PlatformLifecycle, StartsAndStopsRepeatedlyInOneProcess) {
    Xvfb xvfb(320, 240);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string title = "round " + std::to_string(round);
        {
            X11Platform port;
            EXPECT_EQ(port.ScreenSize().X, 320);
            auto window = port.CreateWindow(FullScreenOptions(title));
            window->Show();
            ASSERT_TRUE(x.WaitForTopLevel(title, DeadlineMs));
            // Events still flow after a restart.
            port.Wake();
            EXPECT_TRUE(NextEvent(port, [](const Event& e) { return e.Type == EventType::Wake; }));
        }
        // With the platform gone, so is its window.
        EXPECT_TRUE(
            WaitUntil([&] { return !x.FindTopLevel(title, /*viewableOnly=*/false); }, DeadlineMs));
    }
}

TEST(X11PlatformLifecycle, RefusesASecondInstanceWhileOneLives) {
    Session s(320, 240);
    EXPECT_THROW(X11Platform second, std::logic_error);
    // The first one is unharmed.
    s.Platform().Wake();
    EXPECT_TRUE(NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::Wake; }));
}

// The quit signals are the process's, whichever port holds them (the Wayland port's, say,
// while the program falls back to X): a second holder would take them from the first.
TEST(X11PlatformLifecycle, RefusesToStartWhileAnotherHoldsTheQuitSignals) {
    Session s(320, 240);
    s.port.reset();
    {
        platform::WakeUp wake;
        platform::QuitSignals held(wake.Fd());
        EXPECT_THROW(X11Platform second, std::logic_error);
    }
    // Given back, they can be taken again.
    s.port.emplace();
    s.Platform().Wake();
    EXPECT_TRUE(NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::Wake; }));
}

TEST(X11PlatformLifecycle, WindowOutlivingThePlatformBecomesHarmless) {
    std::unique_ptr<platform::Window> window;
    {
        Session s(320, 240);
        window = s.Platform().CreateWindow(FullScreenOptions("orphan"));
        window->Show();
        ASSERT_TRUE(s.x.WaitForTopLevel("orphan", DeadlineMs));
        s.port.reset();
        EXPECT_TRUE(WaitUntil([&] { return !s.x.FindTopLevel("orphan", false); }, DeadlineMs));
    }
    EXPECT_EQ(window->Surface().Pixels, nullptr);
    window->Present({TRect{0, 0, 10, 10}});
    window->SetTitle("still nothing");
    window->SetIcon({0xFF000000}, 1, 1);
    window->SetCursor(platform::Cursor::Cross);
    window->Show();
    window->Hide();
    window.reset();
}

struct StartFailure {
    const char* Name;
    std::optional<std::string> Display;  // nullopt: unset; "dead": a number with no server
    int Depth;                           // of a server to start and point at; 0: none
    const char* Says;                    // a part of the message
};

void PrintTo(const StartFailure& c, std::ostream* os) {
    *os << c.Name;
}

class StartFailureTest : public ::testing::TestWithParam<StartFailure> {};

// The message is all a user sees of a failed start: it must say what is wrong.
TEST_P(StartFailureTest, ThrowsAnErrorThatSaysWhy) {
    const StartFailure c = GetParam();
    std::optional<Xvfb> server;
    std::string expected = c.Says;
    std::optional<std::string> display = c.Display;
    if (c.Depth != 0) {
        server.emplace(ServerOptions(320, 240, c.Depth));
        display = server->Display();
    } else if (display == "dead") {
        display = testsupport::DeadDisplay();
        expected = "\"" + *display + "\"";
    }
    {
        ScopedEnv env("DISPLAY", display);
        try {
            X11Platform port;
            FAIL() << "started on " << display.value_or("(unset)");
        } catch (const platform::Error& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
    // A failed start leaves room for the next one.
    Session s(320, 240);
    EXPECT_EQ(s.Platform().ScreenSize().X, 320);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StartFailureTest,
    ::testing::Values(StartFailure{"DisplayUnset", std::nullopt, 0, "DISPLAY is not set"},
                      StartFailure{"DisplayEmpty", std::string(""), 0, "DISPLAY is empty"},
                      StartFailure{"NoServerOnTheDisplay", std::string("dead"), 0, ""},
                      StartFailure{"EightBitDisplay", std::nullopt, 8, "8-bit"},
                      // Written out, not sent to the terminal: an escape that would clear it,
                      // a line break that would forge a line of its own.
                      StartFailure{"ControlCharactersInTheName", std::string(":97\x1b[2J\nfake"), 0,
                                   "cannot open the X display \":97\\x1b[2J\\x0afake\""}),
    [](const auto& info) { return info.param.Name; });

// Out of file descriptors the connection to the server cannot be had, and the message says
// so, with the limit to raise, rather than blaming the display.
TEST(X11PlatformLifecycle, AProcessOutOfFileDescriptorsIsToldItsLimit) {
    Xvfb xvfb(320, 240);
    ScopedEnv env("DISPLAY", xvfb.Display());
    // Once before the limit, so whatever the process sets up on a first start is there.
    { X11Platform warm; }
    // The lowest free descriptor is the next one any call gets: one more for the platform's
    // wake-up, none for the socket to the server.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowest + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Read once the limit is back: the sanitizers' checks of a call need descriptors of
    // their own.
    std::exception_ptr failure;
    try {
        X11Platform port;
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    std::string message = "no failure";
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const platform::Error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "cannot open the X display \"" + xvfb.Display() +
                           "\": Too many open files (the limit of open files for this process, "
                           "ulimit -n, is " +
                           std::to_string(lowest + 1) + ")");
}

}  // namespace
}  // namespace platformtest
