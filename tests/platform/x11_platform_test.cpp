// The SDL port against a real X server. Each test starts a private Xvfb, points SDL at it
// and checks what the server sees (geometry, names, pixels, properties) and what events
// come back for input faked through XTest.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "Deadline.h"
#include "SdlPlatform.h"
#include "WindowManager.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using platform::Button;
using platform::Event;
using platform::EventType;
using platform::SdlPlatform;
using platform::SdlWindow;
using platform::WindowOptions;
using testsupport::ScopedEnv;
using testsupport::WaitUntil;
using testsupport::Watchdog;
using testsupport::XClient;
using testsupport::XId;
using testsupport::Xvfb;
using testsupport::XWindowInfo;

constexpr int DeadlineMs = 5000;

// A private X server with SDL pointed at it, the platform on top, and our own connection
// to drive and inspect the server.
struct Session {
    explicit Session(int width = 640, int height = 480, int depth = 24)
        : xvfb(width, height, depth), display("DISPLAY", xvfb.Display()), x(xvfb.Display()) {
        sdl.emplace();
    }

    SdlPlatform& Platform() { return *sdl; }

    Xvfb xvfb;
    ScopedEnv display;
    XClient x;
    std::optional<SdlPlatform> sdl;
};

WindowOptions FullScreenOptions(const std::string& title) {
    WindowOptions options;
    options.Title = title;
    options.FullScreen = true;
    options.Borderless = true;
    return options;
}

WindowOptions PlainOptions(const std::string& title, TRect bounds, bool dialog = false) {
    WindowOptions options;
    options.Title = title;
    options.Bounds = bounds;
    options.Dialog = dialog;
    return options;
}

// Takes events until one matches; nullopt when the deadline passes first.
std::optional<Event> NextEvent(platform::Platform& platform,
                               const std::function<bool(const Event&)>& match,
                               int timeoutMs = DeadlineMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return std::nullopt;
        Event event;
        if (!platform.WaitEvent(event, static_cast<int>(left)))
            return std::nullopt;
        if (match(event))
            return event;
    }
}

// Everything that arrives until the queue stays quiet for quietMs.
std::vector<Event> Drain(platform::Platform& platform, int quietMs = 200) {
    std::vector<Event> events;
    Event event;
    while (events.size() < 10000 && platform.WaitEvent(event, quietMs))
        events.push_back(event);
    return events;
}

// Shows the window and waits until the X server has it mapped and SDL has reported the
// first Exposed for it.
XWindowInfo ShowAndWait(Session& s, platform::Window& window, const std::string& title) {
    window.Show();
    auto info = s.x.WaitForTopLevel(title, DeadlineMs);
    if (!info)
        throw std::runtime_error("window never became viewable: " + title);
    NextEvent(s.Platform(),
              [&](const Event& e) { return e.Type == EventType::Exposed && e.Target == &window; });
    return *info;
}

void Fill(const platform::PixelBuffer& buffer, uint32_t color) {
    for (int y = 0; y < buffer.Height; ++y)
        std::fill_n(buffer.Row(y), buffer.Width, color);
}

void FillRect(const platform::PixelBuffer& buffer, const TRect& r, uint32_t color) {
    TRect c = r.Intersect(TRect{0, 0, buffer.Width, buffer.Height});
    for (int y = c.Top; y < c.Bottom; ++y)
        std::fill_n(buffer.Row(y) + c.Left, c.Width(), color);
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

TEST(SdlPlatformLifecycle, StartsAndStopsRepeatedlyInOneProcess) {
    Xvfb xvfb(320, 240);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string title = "round " + std::to_string(round);
        {
            SdlPlatform sdl;
            EXPECT_EQ(sdl.ScreenSize().X, 320);
            auto window = sdl.CreateWindow(FullScreenOptions(title));
            window->Show();
            ASSERT_TRUE(x.WaitForTopLevel(title, DeadlineMs));
            // Events still flow after a restart.
            sdl.Wake();
            auto wake = NextEvent(sdl, [](const Event& e) { return e.Type == EventType::Wake; });
            EXPECT_TRUE(wake);
        }
        // With the platform gone, so is its window.
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return !x.FindTopLevel(title, /*viewableOnly=*/false); }, DeadlineMs));
    }
}

TEST(SdlPlatformLifecycle, RefusesASecondInstanceWhileOneLives) {
    Session s(320, 240);
    EXPECT_THROW(SdlPlatform second, std::logic_error);
    // The first one is unharmed.
    s.Platform().Wake();
    EXPECT_TRUE(NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::Wake; }));
}

TEST(SdlPlatformLifecycle, ReportsSdlErrorWhenNoDisplayCanBeOpened) {
    // SDL would otherwise settle for a driver that shows nothing.
    for (const char* driver : {"", "offscreen", "dummy"}) {
        SCOPED_TRACE(driver);
        ScopedEnv display("DISPLAY", std::string(":999999"));
        ScopedEnv asked("SDL_VIDEODRIVER", std::string(driver));
        try {
            SdlPlatform sdl;
            FAIL() << "SdlPlatform started without an X server, on " << SDL_GetCurrentVideoDriver();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "SDL_Init: x11 not available");
        }
    }
    // A failed start leaves room for the next one.
    Session s(320, 240);
    EXPECT_EQ(s.Platform().ScreenSize().X, 320);
}

TEST(SdlPlatformLifecycle, WindowOutlivingThePlatformBecomesHarmless) {
    std::unique_ptr<platform::Window> window;
    {
        Session s(320, 240);
        window = s.Platform().CreateWindow(FullScreenOptions("orphan"));
        window->Show();
        ASSERT_TRUE(s.x.WaitForTopLevel("orphan", DeadlineMs));
        s.sdl.reset();
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return !s.x.FindTopLevel("orphan", false); }, DeadlineMs));
    }
    EXPECT_EQ(window->Surface().Pixels, nullptr);
    window->Present({TRect{0, 0, 10, 10}});
    window->SetTitle("still nothing");
    window.reset();
}

struct HintCase {
    const char* Name;
    const char* Expected;
};

TEST(SdlPlatformLifecycle, SetsItsHintsBeforeStartingSdl) {
    // A stray environment setting must not undo the behavior the program relies on.
    ScopedEnv quitEnv("SDL_QUIT_ON_LAST_WINDOW_CLOSE", std::string("1"));
    ScopedEnv minimizeEnv("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", std::string("1"));
    ScopedEnv accelEnv("SDL_FRAMEBUFFER_ACCELERATION", std::nullopt);
    ScopedEnv signalEnv("SDL_NO_SIGNAL_HANDLERS", std::string("0"));
    ScopedEnv driverEnv("SDL_VIDEODRIVER", std::string("dummy"));
    Session s(320, 240);
    const HintCase cases[] = {
        {SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"},
        {SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1"},
        {SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"},
        {SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0"},
        {SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0"},
        {SDL_HINT_NO_SIGNAL_HANDLERS, "1"},  // the port's own handlers turn SIGTERM into Quit
        {SDL_HINT_VIDEODRIVER, "x11"},
    };
    for (const HintCase& c : cases) {
        const char* value = SDL_GetHint(c.Name);
        ASSERT_NE(value, nullptr) << c.Name;
        EXPECT_STREQ(value, c.Expected) << c.Name;
    }
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    EXPECT_EQ(SDL_WasInit(0), static_cast<Uint32>(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
}

TEST(SdlPlatformLifecycle, WindowSurfaceIsNotBackedByARenderer) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("plain surface"));
    ASSERT_NE(window->Surface().Pixels, nullptr);
    // With framebuffer acceleration SDL would have made a renderer behind the surface.
    auto* sdlWindow = static_cast<SdlWindow*>(window.get());
    EXPECT_EQ(SDL_GetRenderer(sdlWindow->Handle()), nullptr);
}

// ---------------------------------------------------------------------------------------
// Full-screen window geometry

struct ScreenCase {
    int Width;
    int Height;
    int Depth;
    bool WithWindowManager;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.Width << "x" << c.Height << "x" << c.Depth
        << (c.WithWindowManager ? "_WindowManager" : "_BareServer");
}

class FullScreenWindow : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FullScreenWindow, CoversTheScreenBorderless) {
    const ScreenCase c = GetParam();
    Session s(c.Width, c.Height, c.Depth);
    std::optional<testsupport::WindowManager> manager;
    if (c.WithWindowManager) {
        // SDL looks for a window manager as it starts.
        s.sdl.reset();
        manager.emplace(s.xvfb.Display());
        s.sdl.emplace();
    }
    const TPoint size = s.Platform().ScreenSize();
    EXPECT_EQ(size.X, c.Width);
    EXPECT_EQ(size.Y, c.Height);

    // SDL marks a window borderless only through an atom a window manager would make.
    s.x.InternAtom("_MOTIF_WM_HINTS");
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    // Created hidden.
    auto hidden = s.x.FindWindow("saver", /*viewableOnly=*/false);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->Viewable);

    window->Show();
    auto shown = s.x.WaitForWindow("saver", DeadlineMs);
    ASSERT_TRUE(shown) << "never became viewable";
    // The window itself covers the screen, wherever a window manager put its frame.
    XWindowInfo info;
    ASSERT_TRUE(WaitUntil(
        [&] {
            info = s.x.Describe(shown->Id).value_or(XWindowInfo{});
            return info.X == 0 && info.Y == 0 && info.Width == c.Width && info.Height == c.Height;
        },
        DeadlineMs))
        << "at " << info.X << "," << info.Y << " " << info.Width << "x" << info.Height;
    EXPECT_EQ(info.BorderWidth, 0);
    // Borderless: motif hints with the decorations flag set and no decorations.
    auto motif = s.x.Property32(info.Id, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & 2) << "decorations field not in use";
    EXPECT_EQ(motif[2], 0u);
    // Full-screen state: asked for on a bare server, given by a window manager.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Contains(s.x.AtomListProperty(info.Id, "_NET_WM_STATE"),
                            "_NET_WM_STATE_FULLSCREEN");
        },
        DeadlineMs));

    // What the screen shows is the window, corner to corner, from its first present on.
    const platform::PixelBuffer buffer = window->Surface();
    EXPECT_EQ(buffer.Width, c.Width);
    EXPECT_EQ(buffer.Height, c.Height);
    EXPECT_GE(buffer.Pitch, buffer.Width);
    Fill(buffer, 0x00FF00);
    window->Present({TRect{0, 0, buffer.Width, buffer.Height}});
    const std::pair<int, int> spots[] = {{0, 0},
                                         {c.Width - 1, 0},
                                         {0, c.Height - 1},
                                         {c.Width - 1, c.Height - 1},
                                         {c.Width / 2, c.Height / 2}};
    for (auto [px, py] : spots)
        EXPECT_EQ(s.x.GetPixel(s.x.Root(), px, py), 0x00FF00u) << "at " << px << "," << py;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenWindow,
                         ::testing::Values(ScreenCase{640, 480, 24, false},
                                           ScreenCase{1024, 768, 24, false},
                                           ScreenCase{800, 600, 16, false},
                                           ScreenCase{1024, 768, 24, true}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// ---------------------------------------------------------------------------------------
// Pixels

class PresentPixels : public ::testing::TestWithParam<int> {};

TEST_P(PresentPixels, OnlyThePresentedRectanglesReachTheScreen) {
    const int depth = GetParam();
    Session s(320, 240, depth);
    auto window = s.Platform().CreateWindow(FullScreenOptions("pixels"));
    XWindowInfo info = ShowAndWait(s, *window, "pixels");
    auto* sdlWindow = static_cast<SdlWindow*>(window.get());

    platform::PixelBuffer buffer = window->Surface();
    ASSERT_NE(buffer.Pixels, nullptr);
    // 32-bit screens are drawn in place; others through our own buffer.
    EXPECT_EQ(sdlWindow->UsesShadowBuffer(), depth != 24);

    // Colors that survive 5/6-bit channels unchanged.
    constexpr uint32_t Blue = 0x0000ff, Red = 0xff0000, Green = 0x00ff00, White = 0xffffff;
    Fill(buffer, Blue);
    window->Present({TRect{0, 0, 320, 240}});
    auto shown = s.x.GetScreen();
    EXPECT_EQ(std::count(shown.Pixels.begin(), shown.Pixels.end(), Blue), 320 * 240);

    // Draw everywhere, present two rectangles (one sticking out of the window, one wholly
    // outside, one empty).
    Fill(buffer, Red);
    FillRect(buffer, TRect{300, 200, 320, 240}, Green);
    const TRect a{10, 20, 50, 30};
    const TRect b{300, 200, 400, 300};
    window->Present({a, b, TRect{500, 500, 600, 600}, TRect{5, 5, 5, 50}});
    const TRect bClipped = b.Intersect(TRect{0, 0, 320, 240});
    shown = s.x.GetImage(info.Id, 0, 0, 320, 240);
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint32_t expected = a.Contains(x, y) ? Red : bClipped.Contains(x, y) ? Green : Blue;
            if (shown.At(x, y) != expected && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shown.At(x, y)
                              << " instead of " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    // Nothing presented, nothing changes.
    Fill(buffer, White);
    window->Present({});
    EXPECT_EQ(s.x.GetPixel(s.x.Root(), 100, 100), Blue);
    window->Present({TRect{100, 100, 101, 101}});
    EXPECT_EQ(s.x.GetPixel(s.x.Root(), 100, 100), White);
    EXPECT_EQ(s.x.GetPixel(s.x.Root(), 101, 100), Blue);
}

INSTANTIATE_TEST_SUITE_P(Depths, PresentPixels, ::testing::Values(24, 16),
                         [](const auto& info) { return "depth" + std::to_string(info.param); });

TEST(SdlPlatformWindow, ResizeIsReportedAndTheSurfaceFollows) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(PlainOptions("resizable", Bounds(10, 10, 200, 100)));
    XWindowInfo info = ShowAndWait(s, *window, "resizable");
    EXPECT_EQ(info.Width, 200);
    EXPECT_EQ(info.Height, 100);
    ASSERT_EQ(window->Surface().Width, 200);

    s.x.MoveResizeWindow(info.Id, 10, 10, 300, 150);
    auto resized = NextEvent(s.Platform(), [&](const Event& e) {
        return e.Type == EventType::Resized && e.Target == window.get();
    });
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->X, 300);
    EXPECT_EQ(resized->Y, 150);
    // The old buffer is not presented any more; the new one has the new size and shows.
    platform::PixelBuffer buffer = window->Surface();
    EXPECT_EQ(buffer.Width, 300);
    EXPECT_EQ(buffer.Height, 150);
    Fill(buffer, 0x123456);
    window->Present({TRect{0, 0, 300, 150}});
    EXPECT_EQ(s.x.GetPixel(info.Id, 299, 149), 0x123456u);
}

// ---------------------------------------------------------------------------------------
// Input

TEST(SdlPlatformInput, PointerMotionArrivesWindowRelative) {
    Session s(640, 480);
    auto saver = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *saver, "saver");
    auto dialog = s.Platform().CreateWindow(PlainOptions("box", Bounds(0, 0, 200, 100), true));
    XWindowInfo box = ShowAndWait(s, *dialog, "box");

    struct Case {
        int ScreenX, ScreenY;
        platform::Window* Target;
        int X, Y;
    };
    const Case cases[] = {
        {5, 7, saver.get(), 5, 7},
        {600, 400, saver.get(), 600, 400},
        {box.X + 3, box.Y + 4, dialog.get(), 3, 4},
        {box.X + 199, box.Y + 99, dialog.get(), 199, 99},
        {1, 2, saver.get(), 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ScreenX) + "," + std::to_string(c.ScreenY));
        s.x.MovePointer(c.ScreenX, c.ScreenY);
        auto move = NextEvent(s.Platform(), [&](const Event& e) {
            return e.Type == EventType::MouseMove && e.Target == c.Target && e.X == c.X &&
                   e.Y == c.Y;
        });
        ASSERT_TRUE(move);
        EXPECT_EQ(move->Shift, 0u);
    }
}

struct ButtonCase {
    unsigned XButton;
    Button Expected;
    unsigned Flag;
};

std::string ButtonName(Button button) {
    switch (button) {
        case Button::Left:
            return "Left";
        case Button::Middle:
            return "Middle";
        case Button::Right:
            return "Right";
    }
    return "Unknown";
}

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << ButtonName(c.Expected) << " (X button " << c.XButton << ")";
}

class MouseButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(MouseButtons, PressMoveAndReleaseArriveWithButtonAndFlags) {
    const ButtonCase c = GetParam();
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");

    s.x.MovePointer(120, 80);
    ASSERT_TRUE(NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseMove && e.X == 120 && e.Y == 80;
    }));

    s.x.PressButton(c.XButton);
    auto down = NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseDown || e.Type == EventType::MouseUp;
    });
    ASSERT_TRUE(down);
    EXPECT_EQ(down->Type, EventType::MouseDown);
    EXPECT_EQ(down->Target, window.get());
    EXPECT_EQ(down->MouseButton, c.Expected);
    EXPECT_EQ(down->X, 120);
    EXPECT_EQ(down->Y, 80);
    EXPECT_EQ(down->Shift, c.Flag);

    s.x.MovePointer(130, 90);
    auto drag = NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseMove && e.X == 130 && e.Y == 90;
    });
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->Shift, c.Flag);

    s.x.ReleaseButton(c.XButton);
    auto up = NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseDown || e.Type == EventType::MouseUp;
    });
    ASSERT_TRUE(up);
    EXPECT_EQ(up->Type, EventType::MouseUp);
    EXPECT_EQ(up->MouseButton, c.Expected);
    EXPECT_EQ(up->X, 130);
    EXPECT_EQ(up->Y, 90);
    EXPECT_EQ(up->Shift, 0u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseButtons,
                         ::testing::Values(ButtonCase{1, Button::Left, platform::LeftButton},
                                           ButtonCase{2, Button::Middle, platform::MiddleButton},
                                           ButtonCase{3, Button::Right, platform::RightButton}),
                         [](const auto& info) { return ButtonName(info.param.Expected); });

TEST(SdlPlatformInput, WheelAndSideButtonsAreNotReported) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(50, 50);
    ASSERT_TRUE(NextEvent(
        s.Platform(), [](const Event& e) { return e.Type == EventType::MouseMove && e.X == 50; }));
    for (unsigned button : {4u, 5u, 8u, 9u})
        s.x.ClickButton(button);
    // A left click afterwards proves the others were processed (and dropped) first.
    s.x.ClickButton(1);
    auto first = NextEvent(s.Platform(), [](const Event& e) {
        return e.Type == EventType::MouseDown || e.Type == EventType::MouseUp;
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Type, EventType::MouseDown);
    EXPECT_EQ(first->MouseButton, Button::Left);
}

struct KeyCase {
    unsigned long Keysym;
    int SdlKey;
    const char* Name;
};

TEST(SdlPlatformInput, KeysArriveAsSdlKeycodes) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    const KeyCase cases[] = {
        {XK_a, SDLK_a, "a"},
        {XK_Escape, SDLK_ESCAPE, "Escape"},
        {XK_space, SDLK_SPACE, "space"},
        {XK_Return, SDLK_RETURN, "Return"},
        {XK_F1, SDLK_F1, "F1"},
        {XK_Left, SDLK_LEFT, "Left"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        s.x.TapKey(c.Keysym);
        auto down = NextEvent(s.Platform(), [](const Event& e) {
            return e.Type == EventType::KeyDown || e.Type == EventType::KeyUp;
        });
        ASSERT_TRUE(down);
        EXPECT_EQ(down->Type, EventType::KeyDown);
        EXPECT_EQ(down->Target, window.get());
        EXPECT_EQ(down->Key, c.SdlKey);
        EXPECT_EQ(down->Shift, 0u);
        auto up = NextEvent(s.Platform(), [](const Event& e) {
            return e.Type == EventType::KeyDown || e.Type == EventType::KeyUp;
        });
        ASSERT_TRUE(up);
        EXPECT_EQ(up->Type, EventType::KeyUp);
        EXPECT_EQ(up->Key, c.SdlKey);
    }
}

TEST(SdlPlatformInput, KeysReachTheShownWindowWhenFocusFollowsThePointer) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    // The X focus goes back to "whatever is under the pointer": SDL then sees no keyboard
    // focus of its own, yet the keys still come to the saver's window.
    s.x.SetFocusToPointerRoot();
    s.x.MovePointer(100, 100);
    s.x.TapKey(XK_Escape);
    auto key = NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::KeyDown; });
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Key, SDLK_ESCAPE);
    EXPECT_EQ(key->Target, window.get());
}

TEST(SdlPlatformInput, ModifierKeysShowInShiftFlags) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    struct Case {
        unsigned long Modifier;
        unsigned Flag;
    };
    for (Case c : {Case{XK_Shift_L, platform::ShiftKey}, Case{XK_Control_L, platform::CtrlKey},
                   Case{XK_Alt_L, platform::AltKey}}) {
        SCOPED_TRACE(c.Flag);
        s.x.PressKey(c.Modifier);
        s.x.TapKey(XK_b);
        s.x.ReleaseKey(c.Modifier);
        auto b = NextEvent(s.Platform(), [](const Event& e) {
            return e.Type == EventType::KeyDown && e.Key == SDLK_b;
        });
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Shift, c.Flag);
    }
}

TEST(SdlPlatformInput, EventsOfADestroyedWindowAreDropped) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("short-lived"));
    ShowAndWait(s, *window, "short-lived");
    // Queue up input for it inside SDL, then destroy it before taking the events.
    s.x.MovePointer(10, 10);
    s.x.ClickButton(1);
    s.x.MovePointer(20, 20);
    SDL_Delay(100);
    SDL_PumpEvents();
    window.reset();
    for (const Event& e : Drain(s.Platform()))
        EXPECT_EQ(e.Target, nullptr) << "event of type " << static_cast<int>(e.Type);
}

// ---------------------------------------------------------------------------------------
// Window manager messages, wake-ups, time-outs and signals

TEST(SdlPlatformEvents, DeleteWindowMessageIsACloseRequestForThatWindowOnly) {
    Session s(640, 480);
    auto saver = s.Platform().CreateWindow(FullScreenOptions("saver"));
    XWindowInfo saverInfo = ShowAndWait(s, *saver, "saver");
    auto other = s.Platform().CreateWindow(PlainOptions("other", Bounds(0, 0, 100, 100)));
    XWindowInfo otherInfo = ShowAndWait(s, *other, "other");

    for (auto [id, target] :
         {std::pair{saverInfo.Id, saver.get()}, std::pair{otherInfo.Id, other.get()}}) {
        s.x.SendDeleteWindow(id);
        auto close = NextEvent(s.Platform(), [](const Event& e) {
            return e.Type == EventType::CloseRequest || e.Type == EventType::Quit;
        });
        ASSERT_TRUE(close);
        EXPECT_EQ(close->Type, EventType::CloseRequest);
        EXPECT_EQ(close->Target, target);
    }
    // Closing is the program's decision: both windows are still there.
    EXPECT_TRUE(s.x.FindTopLevel("saver"));
    EXPECT_TRUE(s.x.FindTopLevel("other"));

    // The last window closing does not end the session either.
    other.reset();
    s.x.SendDeleteWindow(saverInfo.Id);
    bool sawClose = false;
    for (const Event& e : Drain(s.Platform(), 300)) {
        EXPECT_NE(e.Type, EventType::Quit);
        sawClose = sawClose || e.Type == EventType::CloseRequest;
    }
    EXPECT_TRUE(sawClose);
}

TEST(SdlPlatformEvents, WakeFromAnotherThreadEndsAnUnlimitedWait) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.Platform().Wake();
    });
    // Should Wake fail, a SIGTERM to this thread unblocks the wait (as Quit) and the test
    // fails instead of hanging.
    const pthread_t waiting = pthread_self();
    Watchdog watchdog(DeadlineMs, [waiting] { pthread_kill(waiting, SIGTERM); });
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, -1));
    waker.join();
    EXPECT_EQ(event.Type, EventType::Wake);
    EXPECT_EQ(event.Target, nullptr);
}

TEST(SdlPlatformEvents, ManyWakesCoalesceIntoOneEvent) {
    Session s(320, 240);
    std::thread waker([&] {
        for (int i = 0; i < 100000; ++i)
            s.Platform().Wake();
    });
    waker.join();
    int wakes = 0;
    for (const Event& e : Drain(s.Platform(), 100))
        wakes += e.Type == EventType::Wake;
    EXPECT_EQ(wakes, 1);
    // And a wake after the last one was taken is delivered again.
    s.Platform().Wake();
    EXPECT_TRUE(NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::Wake; }));
}

TEST(SdlPlatformEvents, TimeoutWithoutEventsReturnsFalseAfterTheFullTime) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    struct Case {
        int TimeoutMs;
        int UnknownEvents;  // events of kinds we do not pass on, queued before waiting
    };
    for (Case c : {Case{0, 0}, Case{150, 0}, Case{150, 20}}) {
        SCOPED_TRACE("timeout " + std::to_string(c.TimeoutMs) + ", unknown events " +
                     std::to_string(c.UnknownEvents));
        const Uint32 otherType = SDL_RegisterEvents(1);
        for (int i = 0; i < c.UnknownEvents; ++i) {
            SDL_Event other{};
            other.type = otherType;
            SDL_PushEvent(&other);
        }
        const uint64_t start = s.Platform().NowMs();
        Event event;
        EXPECT_FALSE(s.Platform().WaitEvent(event, c.TimeoutMs));
        // Skipped events do not cut the wait short.
        EXPECT_GE(s.Platform().NowMs() - start, static_cast<uint64_t>(c.TimeoutMs));
    }
}

TEST(SdlPlatformEvents, UnknownEventsAreSkippedBeforeAKnownOne) {
    Session s(320, 240);
    const Uint32 otherType = SDL_RegisterEvents(1);
    for (int i = 0; i < 5; ++i) {
        SDL_Event other{};
        other.type = otherType;
        SDL_PushEvent(&other);
    }
    s.Platform().Wake();
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, DeadlineMs));
    EXPECT_EQ(event.Type, EventType::Wake);
}

TEST(SdlPlatformEvents, SigtermBecomesQuit) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    ASSERT_EQ(raise(SIGTERM), 0);
    auto quit = NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::Quit; });
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->Target, nullptr);
}

TEST(SdlPlatformEvents, SigtermEndsAnUnlimitedWait) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    // The signal is sent to the process from a thread that blocks it, so it lands on the
    // thread waiting for events, as a session's SIGTERM would on a one-thread program.
    std::thread sender([] {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(getpid(), SIGTERM);
    });
    // Should the signal not wake the wait, a wake-up does, and the test fails.
    Watchdog watchdog(DeadlineMs, [&] { s.Platform().Wake(); });
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, -1));
    sender.join();
    EXPECT_EQ(event.Type, EventType::Quit);
}

TEST(SdlPlatformEvents, ClockIsMonotonicMilliseconds) {
    Session s(320, 240);
    const uint64_t first = s.Platform().NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t second = s.Platform().NowMs();
    EXPECT_GE(second - first, 25u);
    EXPECT_GE(second, first);
}

// ---------------------------------------------------------------------------------------
// Window properties

TEST(SdlPlatformWindow, TitlesReachTheServerAsUtf8) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("first"));
    XWindowInfo info = ShowAndWait(s, *window, "first");
    for (const std::string title :
         {"Screen saver", "Заставка", "\xe2\x9c\x93 done", "Einstellungen f\xc3\xbcr Bilder"}) {
        window->SetTitle(title);
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return s.x.WindowName(info.Id) == title; }, DeadlineMs))
            << "title on the server: " << s.x.WindowName(info.Id);
    }
}

TEST(SdlPlatformWindow, IconReachesTheServer) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("iconic"));
    XWindowInfo info = ShowAndWait(s, *window, "iconic");
    const int w = 3, h = 2;
    const std::vector<uint32_t> argb = {0xff000000, 0xffff0000, 0x8000ff00,
                                        0x000000ff, 0xffffffff, 0x12345678};
    window->SetIcon(argb, w, h);
    auto icon = s.x.Property32(info.Id, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + argb.size());
    EXPECT_EQ(icon[0], static_cast<unsigned long>(w));
    EXPECT_EQ(icon[1], static_cast<unsigned long>(h));
    for (size_t i = 0; i < argb.size(); ++i)
        EXPECT_EQ(icon[2 + i], argb[i]) << "pixel " << i;
    EXPECT_THROW(window->SetIcon(argb, 4, 4), std::invalid_argument);
}

TEST(SdlPlatformWindow, ShowAndHideMapAndUnmap) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(PlainOptions("toggle", Bounds(5, 6, 50, 40)));
    for (int round = 0; round < 2; ++round) {
        window->Show();
        ASSERT_TRUE(s.x.WaitForTopLevel("toggle", DeadlineMs));
        window->Hide();
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                auto info = s.x.FindTopLevel("toggle", false);
                return info && !info->Viewable;
            },
            DeadlineMs));
    }
}

TEST(SdlPlatformWindow, ExposedIsReportedWhenShown) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(PlainOptions("exposed", Bounds(0, 0, 60, 60)));
    window->Show();
    auto exposed =
        NextEvent(s.Platform(), [&](const Event& e) { return e.Type == EventType::Exposed; });
    ASSERT_TRUE(exposed);
    EXPECT_EQ(exposed->Target, window.get());
}

TEST(SdlPlatformWindow, DialogIsCenterdModalAboveAndFocused) {
    Session s(800, 600);
    auto saver = s.Platform().CreateWindow(FullScreenOptions("saver"));
    XWindowInfo saverInfo = ShowAndWait(s, *saver, "saver");
    auto dialog = s.Platform().CreateWindow(PlainOptions("Error", Bounds(0, 0, 300, 120), true));
    XWindowInfo box = ShowAndWait(s, *dialog, "Error");

    EXPECT_EQ(box.Width, 300);
    EXPECT_EQ(box.Height, 120);
    EXPECT_EQ(box.X, (800 - 300) / 2);
    EXPECT_EQ(box.Y, (600 - 120) / 2);
    EXPECT_EQ(s.x.TransientFor(box.Id), std::optional<XId>(saverInfo.Id));
    EXPECT_TRUE(Contains(s.x.AtomListProperty(box.Id, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(s.x.TopLevelWindows().back().Id, box.Id);
    EXPECT_EQ(s.x.FocusedWindow(), box.Id);
    // Not resizable: the size hints pin the size.
    auto hints = s.x.Property32(box.Id, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_TRUE((hints[0] & 0x30) == 0x30) << "min and max size not both set";
    EXPECT_EQ(hints[5], 300u);  // min width
    EXPECT_EQ(hints[7], 300u);  // max width
}

}  // namespace
