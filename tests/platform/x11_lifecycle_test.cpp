// The X11 port starting and stopping on a private Xvfb, and failing to start with a message
// that says why.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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
                      StartFailure{"EightBitDisplay", std::nullopt, 8, "8-bit"}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace platformtest
