// The X11 port against a real X server. Each test starts a private Xvfb, points DISPLAY at
// it and checks what the server shows (geometry, properties, pixels, the cursor) and which
// events come back for input faked through XTest.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "Deadline.h"
#include "WindowManager.h"
#include "X11Platform.h"
#include "X11Window.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using platform::Button;
using platform::Event;
using platform::EventType;
using platform::WindowOptions;
using platform::X11Platform;
using platform::X11Window;
using testsupport::ScopedEnv;
using testsupport::WaitUntil;
using testsupport::Watchdog;
using testsupport::XClient;
using testsupport::XId;
using testsupport::Xvfb;
using testsupport::XWindowInfo;

constexpr int DeadlineMs = 5000;

Xvfb::Options ServerOptions(int width, int height, int depth,
                            std::vector<std::string> extraArgs = {}) {
    Xvfb::Options options;
    options.Width = width;
    options.Height = height;
    options.Depth = depth;
    options.ExtraArgs = std::move(extraArgs);
    return options;
}

// A private X server with DISPLAY pointed at it, the platform on top, and our own
// connection to drive and inspect the server.
struct Session {
    explicit Session(int width = 640, int height = 480, int depth = 24)
        : Session(ServerOptions(width, height, depth)) {}
    explicit Session(const Xvfb::Options& server, X11Platform::Options options = {})
        : xvfb(server), display("DISPLAY", xvfb.Display()), x(xvfb.Display()) {
        port.emplace(options);
    }

    X11Platform& Platform() { return *port; }

    Xvfb xvfb;
    ScopedEnv display;
    XClient x;
    std::optional<X11Platform> port;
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

XId HandleOf(const platform::Window& window) {
    return static_cast<const X11Window&>(window).Handle();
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

// Shows the window and waits until the X server has it mapped and the platform has
// reported the first Exposed for it.
XWindowInfo ShowAndWait(Session& s, platform::Window& window, const std::string& title) {
    window.Show();
    auto info = s.x.WaitForWindow(title, DeadlineMs);
    if (!info)
        throw std::runtime_error("window never became viewable: " + title);
    if (!NextEvent(s.Platform(), [&](const Event& e) {
            return e.Type == EventType::Exposed && e.Target == &window;
        }))
        throw std::runtime_error("no Exposed for " + title);
    return *info;
}

// Runs the loop for a moment: its wait sends the requests the calls before it buffered.
void TurnTheLoop(platform::Platform& platform) {
    Event event;
    platform.WaitEvent(event, 0);
}

void FillRect(const platform::PixelBuffer& buffer, const TRect& r, uint32_t color) {
    TRect c = r.Intersect(TRect{0, 0, buffer.Width, buffer.Height});
    for (int y = c.Top; y < c.Bottom; ++y)
        std::fill_n(buffer.Row(y) + c.Left, c.Width(), color);
}

void Fill(const platform::PixelBuffer& buffer, uint32_t color) {
    FillRect(buffer, TRect{0, 0, buffer.Width, buffer.Height}, color);
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The server's own pixel values of a rectangle of a window, read on our connection: what
// the visual holds, before any conversion back to 8-bit channels.
std::vector<unsigned long> RawPixels(XClient& x, XId window, const TRect& r) {
    XImage* image = XGetImage(x.Raw(), window, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                              static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap);
    if (!image)
        throw std::runtime_error("XGetImage failed");
    std::vector<unsigned long> pixels;
    pixels.reserve(static_cast<size_t>(r.Width()) * r.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int px = 0; px < r.Width(); ++px)
            pixels.push_back(XGetPixel(image, px, y));
    XDestroyImage(image);
    return pixels;
}

// 0x00RRGGBB as the server's visual of that depth stores it: 8-bit channels as they are,
// cut to RGB565, or widened to 10 bits by repeating their top bits (so white stays white).
unsigned long ServerPixel(uint32_t rgb, int depth) {
    const unsigned long r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (depth) {
        case 16:
            return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        case 30: {
            auto wide = [](unsigned long c) { return c << 2 | c >> 6; };
            return wide(r) << 20 | wide(g) << 10 | wide(b);
        }
        default:
            return rgb;
    }
}

// Whether the server shows these raw pixel values in a rectangle of a window, waiting for
// it: a put from the platform's connection is done when the server gets to it, and only a
// round trip there would say when. On failure `wrong` tells where it differed.
bool ShowsRaw(XClient& x, XId window, const TRect& r,
              const std::function<unsigned long(int, int)>& expected, std::string& wrong) {
    return WaitUntil(
        [&] {
            const std::vector<unsigned long> shown = RawPixels(x, window, r);
            int count = 0;
            std::ostringstream text;
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int px = r.Left; px < r.Right; ++px) {
                    const unsigned long want = expected(px, y);
                    const unsigned long got =
                        shown[static_cast<size_t>(y - r.Top) * r.Width() + (px - r.Left)];
                    if (got != want && count++ < 5)
                        text << std::hex << "pixel " << std::dec << px << "," << y << " is "
                             << std::hex << got << " instead of " << want << "\n";
                }
            wrong = text.str();
            return count == 0;
        },
        DeadlineMs);
}

// Whether the screen shows 0x00RRGGBB at x, y within the deadline.
bool ShowsPixel(XClient& x, int px, int py, uint32_t rgb) {
    return WaitUntil([&] { return x.GetPixel(x.Root(), px, py) == rgb; }, DeadlineMs);
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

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

// A display number nobody serves: no server's socket or lock file for it, and far above
// the numbers the tests' servers take.
std::string DeadDisplay() {
    for (int number = 7800; number < 7900; ++number) {
        const std::string n = std::to_string(number);
        if (access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0)
            return ":" + n;
    }
    return ":7899";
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
        display = DeadDisplay();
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
    if (c.WithWindowManager)
        manager.emplace(s.xvfb.Display());
    const TPoint size = s.Platform().ScreenSize();
    EXPECT_EQ(size.X, c.Width);
    EXPECT_EQ(size.Y, c.Height);
    EXPECT_EQ(s.Platform().Depth(), c.Depth);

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

    // What the screen shows is the window, corner to corner.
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
        EXPECT_TRUE(ShowsPixel(s.x, px, py, 0x00FF00)) << "at " << px << "," << py;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenWindow,
                         ::testing::Values(ScreenCase{640, 480, 24, false},
                                           ScreenCase{1024, 768, 24, false},
                                           ScreenCase{800, 600, 16, false},
                                           ScreenCase{800, 600, 30, false},
                                           ScreenCase{1024, 768, 24, true}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// ---------------------------------------------------------------------------------------
// Pixels

enum class PixelPath { SharedMemory, OptionOff, ServerWithoutSharedMemory };

struct PixelCase {
    PixelPath Path;
    int Depth;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    const char* path[] = {"SharedMemory", "SharedMemoryOptionOff", "ServerWithoutSharedMemory"};
    *os << path[static_cast<int>(c.Path)] << "_depth" << c.Depth;
}

class PresentPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PresentPixels, OnlyThePresentedRectanglesReachTheScreenInTheServersColors) {
    const PixelCase c = GetParam();
    std::vector<std::string> extra;
    if (c.Path == PixelPath::ServerWithoutSharedMemory)
        extra = {"-extension", "MIT-SHM"};
    X11Platform::Options options;
    options.SharedMemory = c.Path != PixelPath::OptionOff;
    Session s(ServerOptions(320, 240, c.Depth, extra), options);
    const bool shared = c.Path == PixelPath::SharedMemory;
    EXPECT_EQ(s.Platform().SharesMemory(), shared);

    // A lit desktop, which a shown window hides behind black before anything is presented.
    s.x.PaintDesktop(ServerPixel(0x808080, c.Depth));
    auto window = s.Platform().CreateWindow(FullScreenOptions("pixels"));
    XWindowInfo info = ShowAndWait(s, *window, "pixels");
    EXPECT_EQ(static_cast<X11Window&>(*window).SharesMemory(), shared);
    const TRect all{0, 0, 320, 240};
    std::string wrong;
    EXPECT_TRUE(ShowsRaw(
        s.x, s.x.Root(), all, [](int, int) { return 0UL; }, wrong))
        << "not black before anything was presented:\n"
        << wrong;

    platform::PixelBuffer buffer = window->Surface();
    ASSERT_NE(buffer.Pixels, nullptr);
    EXPECT_TRUE(buffer.Blank);

    // Colors whose channels differ in every bit the server keeps, so a swapped channel, a
    // shift off by one or a lost low bit shows.
    constexpr uint32_t Base = 0x123456, InA = 0xFEDCBA, InB = 0x80FF01, Later = 0x01807F;
    const int depth = c.Depth;
    auto server = [depth](uint32_t rgb) { return ServerPixel(rgb, depth); };
    Fill(buffer, Base);
    window->Present({all});
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, all, [&](int, int) { return server(Base); }, wrong))
        << wrong;
    // Waiting for an event takes the server's word that it has read the shared image, so
    // that it may be drawn on again.
    Drain(s.Platform(), 20);

    // Draw everywhere, present two rectangles (one sticking out of the window), one wholly
    // outside and one empty.
    Fill(buffer, InA);
    FillRect(buffer, TRect{300, 200, 320, 240}, InB);
    const TRect a{10, 20, 50, 30};
    const TRect b{300, 200, 400, 300};
    window->Present({a, b, TRect{500, 500, 600, 600}, TRect{5, 5, 5, 50}});
    const TRect bClipped = b.Intersect(all);
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, all,
        [&](int x, int y) {
            return server(a.Contains(x, y) ? InA : bClipped.Contains(x, y) ? InB : Base);
        },
        wrong))
        << wrong;
    Drain(s.Platform(), 20);

    // Nothing presented, nothing changes: no request went out that a later read could miss.
    Fill(buffer, Later);
    window->Present({});
    const TRect probe{100, 100, 102, 101};
    EXPECT_EQ(RawPixels(s.x, info.Id, probe),
              (std::vector<unsigned long>{server(Base), server(Base)}));
    window->Present({TRect{100, 100, 101, 101}});
    EXPECT_TRUE(ShowsRaw(
        s.x, info.Id, probe, [&](int x, int) { return server(x == 100 ? Later : Base); }, wrong))
        << wrong;
}

INSTANTIATE_TEST_SUITE_P(PathsAndDepths, PresentPixels,
                         ::testing::Values(PixelCase{PixelPath::SharedMemory, 24},
                                           PixelCase{PixelPath::SharedMemory, 16},
                                           PixelCase{PixelPath::SharedMemory, 30},
                                           PixelCase{PixelPath::OptionOff, 24},
                                           PixelCase{PixelPath::OptionOff, 16},
                                           PixelCase{PixelPath::OptionOff, 30},
                                           PixelCase{PixelPath::ServerWithoutSharedMemory, 24},
                                           PixelCase{PixelPath::ServerWithoutSharedMemory, 16},
                                           PixelCase{PixelPath::ServerWithoutSharedMemory, 30}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST(X11PlatformWindow, ResizeIsReportedAndTheSurfaceFollows) {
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
    // The new surface has the new size and shows, to its far corner.
    platform::PixelBuffer buffer = window->Surface();
    EXPECT_EQ(buffer.Width, 300);
    EXPECT_EQ(buffer.Height, 150);
    Fill(buffer, 0x123456);
    window->Present({TRect{0, 0, 300, 150}});
    EXPECT_TRUE(ShowsPixel(s.x, info.X + 299, info.Y + 149, 0x123456));
    EXPECT_TRUE(ShowsPixel(s.x, info.X, info.Y, 0x123456));
}

// ---------------------------------------------------------------------------------------
// The primary monitor (RandR)

// RandR's modes and monitors, set on the test's own connection as a settings tool would.
class Randr {
public:
    explicit Randr(XClient& x) : display_(x.Raw()), root_(x.Root()) {
        resources_ = XRRGetScreenResourcesCurrent(display_, root_);
        if (!resources_ || resources_->noutput < 1 || resources_->ncrtc < 1)
            throw std::runtime_error("RandR shows no output");
        output_ = resources_->outputs[0];
        crtc_ = resources_->crtcs[0];
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources_, crtc_);
        width_ = static_cast<int>(crtc->width);
        XRRFreeCrtcInfo(crtc);
    }
    ~Randr() { XRRFreeScreenResources(resources_); }
    Randr(const Randr&) = delete;
    Randr& operator=(const Randr&) = delete;

    // Gives the one output a mode of that size and the screen the same size: smaller first
    // moves the output, larger first grows the screen, so the output always fits.
    void SetSize(int width, int height) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test";
        XRRModeInfo mode{};
        mode.width = static_cast<unsigned>(width);
        mode.height = static_cast<unsigned>(height);
        mode.dotClock = static_cast<unsigned long>(width) * height * 60;
        mode.hTotal = static_cast<unsigned>(width);
        mode.vTotal = static_cast<unsigned>(height);
        mode.name = const_cast<char*>(name.c_str());
        mode.nameLength = static_cast<unsigned>(name.size());
        const RRMode id = XRRCreateMode(display_, root_, &mode);
        XRRAddOutputMode(display_, output_, id);
        const int mmWidth = width * 254 / 960, mmHeight = height * 254 / 960;
        // Xlib's idea of the screen size on this connection is the one it was opened with.
        const bool grows = width > width_;
        width_ = width;
        if (grows)
            XRRSetScreenSize(display_, root_, width, height, mmWidth, mmHeight);
        RROutput outputs[] = {output_};
        XRRSetCrtcConfig(display_, resources_, crtc_, CurrentTime, 0, 0, id, RR_Rotate_0, outputs,
                         1);
        if (!grows)
            XRRSetScreenSize(display_, root_, width, height, mmWidth, mmHeight);
        XSync(display_, False);
    }

    // A monitor of its own name on no output, as a settings tool makes one to split a
    // screen. The server says nothing of it until its outputs change.
    void AddMonitor(const char* name, const TRect& area, bool primary) {
        XRRMonitorInfo monitor{};
        monitor.name = XInternAtom(display_, name, False);
        monitor.primary = primary;
        monitor.x = area.Left;
        monitor.y = area.Top;
        monitor.width = area.Width();
        monitor.height = area.Height();
        monitor.mwidth = area.Width() / 4;
        monitor.mheight = area.Height() / 4;
        XRRSetMonitor(display_, root_, &monitor);
        XSync(display_, False);
    }

    // Makes the output primary, or none: the server tells its clients of the change.
    void SetPrimaryOutput(bool primary) {
        XRRSetOutputPrimary(display_, root_, primary ? output_ : None);
        XSync(display_, False);
    }

private:
    Display* display_;
    Window root_;
    XRRScreenResources* resources_ = nullptr;
    RROutput output_ = 0;
    RRCrtc crtc_ = 0;
    int width_ = 0;  // the output's
};

TEST(X11PlatformScreen, TheScreenIsThePrimaryMonitor) {
    Xvfb xvfb(1024, 768);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    {
        // Two monitors besides the whole screen's; the primary one is neither the first made
        // nor the largest.
        Randr randr(x);
        randr.AddMonitor("LEFT", Bounds(0, 0, 512, 768), false);
        randr.AddMonitor("RIGHT", Bounds(600, 100, 400, 300), true);
    }
    X11Platform port;
    EXPECT_EQ(port.ScreenSize().X, 400);
    EXPECT_EQ(port.ScreenSize().Y, 300);

    x.PaintDesktop(0x404040);
    auto window = port.CreateWindow(FullScreenOptions("saver"));
    window->Show();
    auto info = x.WaitForTopLevel("saver", DeadlineMs);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->X, 600);
    EXPECT_EQ(info->Y, 100);
    EXPECT_EQ(info->Width, 400);
    EXPECT_EQ(info->Height, 300);
    platform::PixelBuffer buffer = window->Surface();
    ASSERT_EQ(buffer.Width, 400);
    Fill(buffer, 0x00FF00);
    window->Present({TRect{0, 0, 400, 300}});
    // Exactly the monitor shows the window; the rest of the desktop is left alone.
    EXPECT_TRUE(ShowsPixel(x, 600, 100, 0x00FF00));
    EXPECT_TRUE(ShowsPixel(x, 999, 399, 0x00FF00));
    EXPECT_EQ(x.GetPixel(x.Root(), 599, 100), 0x404040u);
    EXPECT_EQ(x.GetPixel(x.Root(), 1000, 399), 0x404040u);
    EXPECT_EQ(x.GetPixel(x.Root(), 999, 400), 0x404040u);
}

struct MonitorChange {
    const char* Name;
    TPoint StartSize;  // the output's size before the platform starts
    std::function<void(Randr&)> Change;
    TRect Monitor;  // the primary monitor afterwards
};

void PrintTo(const MonitorChange& c, std::ostream* os) {
    *os << c.Name;
}

class MonitorChangeTest : public ::testing::TestWithParam<MonitorChange> {};

TEST_P(MonitorChangeTest, FullScreenWindowsFollowThePrimaryMonitor) {
    const MonitorChange& c = GetParam();
    Xvfb xvfb(1024, 768);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    Randr randr(x);
    if (c.StartSize.X != 1024)
        randr.SetSize(c.StartSize.X, c.StartSize.Y);
    X11Platform port;
    ASSERT_EQ(port.ScreenSize().X, c.StartSize.X);

    auto window = port.CreateWindow(FullScreenOptions("saver"));
    auto plain = port.CreateWindow(PlainOptions("plain", Bounds(20, 30, 100, 50)));
    window->Show();
    plain->Show();
    ASSERT_TRUE(x.WaitForTopLevel("saver", DeadlineMs));
    ASSERT_TRUE(x.WaitForTopLevel("plain", DeadlineMs));
    Drain(port, 50);

    c.Change(randr);
    auto resized = NextEvent(port, [](const Event& e) { return e.Type == EventType::Resized; });
    ASSERT_TRUE(resized) << "no Resized";
    EXPECT_EQ(resized->Target, window.get());
    EXPECT_EQ(resized->X, c.Monitor.Width());
    EXPECT_EQ(resized->Y, c.Monitor.Height());
    EXPECT_EQ(port.ScreenSize().X, c.Monitor.Width());
    EXPECT_EQ(port.ScreenSize().Y, c.Monitor.Height());

    auto info = x.Describe(HandleOf(*window));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->X, c.Monitor.Left);
    EXPECT_EQ(info->Y, c.Monitor.Top);
    EXPECT_EQ(info->Width, c.Monitor.Width());
    EXPECT_EQ(info->Height, c.Monitor.Height());
    // Only full-screen windows follow.
    auto plainInfo = x.Describe(HandleOf(*plain));
    ASSERT_TRUE(plainInfo);
    EXPECT_EQ(plainInfo->Width, 100);
    EXPECT_EQ(plainInfo->X, 20);

    // The new surface fills the monitor on the screen.
    platform::PixelBuffer buffer = window->Surface();
    ASSERT_EQ(buffer.Width, c.Monitor.Width());
    ASSERT_EQ(buffer.Height, c.Monitor.Height());
    Fill(buffer, 0x00FF00);
    window->Present({TRect{0, 0, buffer.Width, buffer.Height}});
    EXPECT_TRUE(ShowsPixel(x, c.Monitor.Right - 1, c.Monitor.Bottom - 1, 0x00FF00));
    EXPECT_TRUE(ShowsPixel(x, c.Monitor.Left + 150, c.Monitor.Top, 0x00FF00));
}

INSTANTIATE_TEST_SUITE_P(Changes, MonitorChangeTest,
                         ::testing::Values(MonitorChange{"ModeShrinks",
                                                         {1024, 768},
                                                         [](Randr& r) { r.SetSize(800, 600); },
                                                         Bounds(0, 0, 800, 600)},
                                           MonitorChange{"ModeGrows",
                                                         {800, 600},
                                                         [](Randr& r) { r.SetSize(1024, 768); },
                                                         Bounds(0, 0, 1024, 768)},
                                           MonitorChange{"PrimaryMonitorMoves",
                                                         {1024, 768},
                                                         [](Randr& r) {
                                                             r.AddMonitor(
                                                                 "RIGHT",
                                                                 Bounds(600, 100, 400, 300), true);
                                                             r.SetPrimaryOutput(true);
                                                         },
                                                         Bounds(600, 100, 400, 300)}),
                         [](const auto& info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------
// A window a screen-saver host made for us

class HostedWindow : public ::testing::TestWithParam<bool> {};

// The host may take its window away at any moment, even while a picture is on its way:
// that put can never complete, and the wait must still end, with Quit.
TEST_P(HostedWindow, TheHostTakingItsWindowAwayEndsTheWaitWithQuit) {
    Xvfb xvfb(320, 240);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    const Window host = XCreateSimpleWindow(x.Raw(), x.Root(), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(x.Raw(), host);
    x.Sync();
    X11Platform::Options options;
    options.HostWindow = host;
    options.SharedMemory = GetParam();
    X11Platform port(options);
    auto window = port.CreateWindow(FullScreenOptions("hosted"));
    window->Show();
    platform::PixelBuffer buffer = window->Surface();
    ASSERT_EQ(buffer.Width, 320);
    Fill(buffer, 0x00FF00);
    window->Present({TRect{0, 0, 320, 240}});
    ASSERT_TRUE(ShowsPixel(x, 319, 239, 0x00FF00));
    Drain(port, 50);

    XDestroyWindow(x.Raw(), host);
    x.Sync();
    window->Present({TRect{0, 0, 320, 240}});
    // Should the wait hang, a wake-up ends it and the test fails.
    Watchdog watchdog(DeadlineMs, [&] { port.Wake(); });
    auto quit = NextEvent(port, [](const Event& e) {
        return e.Type == EventType::Quit || e.Type == EventType::Wake;
    });
    EXPECT_FALSE(watchdog.Fired()) << "the wait hung on a put the server will never complete";
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->Type, EventType::Quit);
}

INSTANTIATE_TEST_SUITE_P(Puts, HostedWindow, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "Requests"; });

// ---------------------------------------------------------------------------------------
// Input

TEST(X11PlatformInput, PointerMotionArrivesWindowRelative) {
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

    auto isButton = [](const Event& e) {
        return e.Type == EventType::MouseDown || e.Type == EventType::MouseUp;
    };
    s.x.PressButton(c.XButton);
    auto down = NextEvent(s.Platform(), isButton);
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
    auto up = NextEvent(s.Platform(), isButton);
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

TEST(X11PlatformInput, WheelAndSideButtonsAreNotReported) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(50, 50);
    ASSERT_TRUE(NextEvent(
        s.Platform(), [](const Event& e) { return e.Type == EventType::MouseMove && e.X == 50; }));
    for (unsigned button : {4u, 5u, 6u, 7u})
        s.x.ClickButton(button);
    // A left click afterwards proves the others were taken (and dropped) first.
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
    int Key;
    const char* Name;
};

TEST(X11PlatformInput, KeysArriveAsPlatformKeyCodes) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(100, 100);
    const KeyCase cases[] = {
        {XK_a, 'A', "a"},
        {XK_z, 'Z', "z"},
        {XK_7, '7', "7"},
        {XK_Return, platform::Keys::Return, "Return"},
        {XK_KP_Enter, platform::Keys::Return, "KP_Enter"},
        {XK_Escape, platform::Keys::Escape, "Escape"},
        {XK_space, platform::Keys::Space, "space"},
        {XK_BackSpace, platform::Keys::Back, "BackSpace"},
        {XK_F1, platform::Keys::F1, "F1"},
        {XK_F12, platform::Keys::F1 + 11, "F12"},
        {XK_Left, platform::Keys::Left, "Left"},
        {XK_Down, platform::Keys::Down, "Down"},
        {XK_Delete, platform::Keys::Delete, "Delete"},
        {XK_Shift_L, platform::Keys::Shift, "Shift_L"},
    };
    auto isKey = [](const Event& e) {
        return e.Type == EventType::KeyDown || e.Type == EventType::KeyUp;
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        s.x.TapKey(c.Keysym);
        auto down = NextEvent(s.Platform(), isKey);
        ASSERT_TRUE(down);
        EXPECT_EQ(down->Type, EventType::KeyDown);
        EXPECT_EQ(down->Target, window.get());
        EXPECT_EQ(down->Key, c.Key);
        EXPECT_EQ(down->Shift, 0u);
        auto up = NextEvent(s.Platform(), isKey);
        ASSERT_TRUE(up);
        EXPECT_EQ(up->Type, EventType::KeyUp);
        EXPECT_EQ(up->Key, c.Key);
    }
}

// The keypad's keys are digits while Num Lock is on, and what their other level says (End,
// Down, ...) while it is off, as on the classic desktop.
TEST(X11PlatformInput, KeypadKeysFollowNumLock) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(100, 100);
    auto keyDown = [](const Event& e) { return e.Type == EventType::KeyDown; };
    struct Case {
        bool NumLock;
        unsigned long Keysym;  // the key, found by the keysym of its Num Lock level
        int Key;
    };
    const Case cases[] = {
        {true, XK_KP_1, platform::Keys::NumPad0 + 1},
        {true, XK_KP_8, platform::Keys::NumPad0 + 8},
        {false, XK_KP_1, platform::Keys::End},
        {false, XK_KP_8, platform::Keys::Up},
    };
    bool numLock = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.NumLock ? "Num Lock on, " : "Num Lock off, ") +
                     std::to_string(c.Keysym));
        if (numLock != c.NumLock) {
            s.x.TapKey(XK_Num_Lock);
            numLock = c.NumLock;
            // Num Lock has no code of its own: its press is not reported, so the keys that
            // follow are the next ones.
        }
        s.x.TapKey(c.Keysym);
        auto down = NextEvent(s.Platform(), keyDown);
        ASSERT_TRUE(down);
        EXPECT_EQ(down->Key, c.Key);
    }
    if (numLock)
        s.x.TapKey(XK_Num_Lock);
}

TEST(X11PlatformInput, KeysReachTheLastShownWindowWhenFocusFollowsThePointer) {
    Session s(640, 480);
    auto saver = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *saver, "saver");
    auto box = s.Platform().CreateWindow(PlainOptions("box", Bounds(0, 0, 200, 100), true));
    ShowAndWait(s, *box, "box");
    // The X focus is "whatever is under the pointer": the keys are the saver window's in X,
    // yet they belong to the box the program showed last.
    s.x.SetFocusToPointerRoot();
    s.x.MovePointer(10, 10);
    s.x.TapKey(XK_Escape);
    auto key = NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::KeyDown; });
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Key, platform::Keys::Escape);
    EXPECT_EQ(key->Target, box.get());

    box->Hide();
    s.x.TapKey(XK_Return);
    key = NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::KeyDown; });
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Key, platform::Keys::Return);
    EXPECT_EQ(key->Target, saver.get());
}

TEST(X11PlatformInput, ModifierKeysShowInShiftFlags) {
    Session s(640, 480);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(100, 100);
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
            return e.Type == EventType::KeyDown && e.Key == 'B';
        });
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Shift, c.Flag);
    }
}

// A press that closes a window, with more input for it queued behind: what was queued must
// not come out with a pointer to the destroyed window. A later click on a second window
// marks the end of what the first one had queued.
TEST(X11PlatformInput, EventsOfADestroyedWindowAreDropped) {
    Session s(640, 480);
    auto doomed = s.Platform().CreateWindow(FullScreenOptions("short-lived"));
    ShowAndWait(s, *doomed, "short-lived");
    auto other = s.Platform().CreateWindow(PlainOptions("other", Bounds(400, 300, 100, 100)));
    ShowAndWait(s, *other, "other");
    Drain(s.Platform(), 50);

    // The server has queued all of these for the platform (each XTest call waits for it).
    s.x.MovePointer(10, 10);
    s.x.PressButton(1);
    s.x.MovePointer(20, 20);
    s.x.ReleaseButton(1);
    s.x.TapKey(XK_a);
    s.x.MovePointer(30, 30);
    auto press =
        NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::MouseDown; });
    ASSERT_TRUE(press);
    ASSERT_EQ(press->Target, doomed.get());
    const auto* gone = doomed.get();
    doomed.reset();
    s.x.MovePointer(450, 350);
    s.x.ClickButton(3);

    std::vector<Event> before;
    auto marker = NextEvent(s.Platform(), [&](const Event& e) {
        if (e.Type == EventType::MouseDown && e.MouseButton == Button::Right)
            return true;
        before.push_back(e);
        return false;
    });
    ASSERT_TRUE(marker) << "the click on the other window never arrived";
    EXPECT_EQ(marker->Target, other.get());
    for (const Event& e : before) {
        EXPECT_NE(e.Target, gone) << "event of type " << static_cast<int>(e.Type);
        if (e.Type != EventType::Wake && e.Type != EventType::Quit) {
            EXPECT_EQ(e.Target, other.get()) << "event of type " << static_cast<int>(e.Type);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Window manager messages, wake-ups, time-outs and signals

// Sends a client message the platform has no use for: another message type, or a protocol
// of WM_PROTOCOLS it does not take part in.
void SendUnknownMessage(XClient& x, XId window, bool asProtocol) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.InternAtom(asProtocol ? "WM_PROTOCOLS" : "_TEST_NOTHING");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x.InternAtom("WM_TAKE_FOCUS"));
    XSendEvent(x.Raw(), window, False, NoEventMask, &event);
    x.Sync();
}

TEST(X11PlatformEvents, DeleteWindowMessageIsACloseRequestForThatWindowOnly) {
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

TEST(X11PlatformEvents, WakeFromAnotherThreadEndsAnUnlimitedWait) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.Platform().Wake();
    });
    // Should Wake fail, a SIGTERM unblocks the wait (as Quit) and the test fails instead of
    // hanging.
    Watchdog watchdog(DeadlineMs, [] { kill(getpid(), SIGTERM); });
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, -1));
    waker.join();
    EXPECT_EQ(event.Type, EventType::Wake);
    EXPECT_EQ(event.Target, nullptr);
}

TEST(X11PlatformEvents, ManyWakesCoalesceIntoOneEvent) {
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

TEST(X11PlatformEvents, TimeoutWithoutEventsReturnsFalseAfterTheFullTime) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    XWindowInfo info = ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    struct Case {
        int TimeoutMs;
        int UnknownEvents;  // events of kinds the platform does not pass on, sent before
    };
    for (Case c : {Case{0, 0}, Case{150, 0}, Case{150, 20}}) {
        SCOPED_TRACE("timeout " + std::to_string(c.TimeoutMs) + ", unknown events " +
                     std::to_string(c.UnknownEvents));
        for (int i = 0; i < c.UnknownEvents; ++i)
            SendUnknownMessage(s.x, info.Id, i % 2 == 0);
        const uint64_t start = s.Platform().NowMs();
        Event event;
        EXPECT_FALSE(s.Platform().WaitEvent(event, c.TimeoutMs))
            << "event of type " << static_cast<int>(event.Type);
        // Skipped events do not cut the wait short.
        EXPECT_GE(s.Platform().NowMs() - start, static_cast<uint64_t>(c.TimeoutMs));
    }
}

TEST(X11PlatformEvents, UnknownEventsAreSkippedBeforeAKnownOne) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    XWindowInfo info = ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);
    for (int i = 0; i < 6; ++i)
        SendUnknownMessage(s.x, info.Id, i % 2 == 0);
    s.x.SendDeleteWindow(info.Id);
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, DeadlineMs));
    EXPECT_EQ(event.Type, EventType::CloseRequest);
}

class QuitSignal : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignal, BecomesQuit) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    ASSERT_EQ(raise(GetParam()), 0);
    auto quit = NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::Quit; });
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->Target, nullptr);
}

TEST_P(QuitSignal, EndsAnUnlimitedWait) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    // The signal is sent to the process from a thread that blocks it, so it lands on the
    // thread waiting for events, as a session's signal would on a one-thread program.
    const int sig = GetParam();
    std::thread sender([sig] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, sig);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(getpid(), sig);
    });
    // Should the signal not wake the wait, a wake-up does, and the test fails.
    Watchdog watchdog(DeadlineMs, [&] { s.Platform().Wake(); });
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, -1));
    sender.join();
    EXPECT_EQ(event.Type, EventType::Quit);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

TEST(X11PlatformEvents, ClockIsMonotonicMilliseconds) {
    Session s(320, 240);
    const uint64_t first = s.Platform().NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t second = s.Platform().NowMs();
    EXPECT_GE(second, first + 25);
}

// ---------------------------------------------------------------------------------------
// Window properties, as a window manager reads them

TEST(X11PlatformWindow, PropertiesTellTheWindowManagerWhatItIs) {
    Session s(320, 240);
    const std::string title = "Заставка \xe2\x9c\x93";
    auto window = s.Platform().CreateWindow(FullScreenOptions(title));
    const XId id = HandleOf(*window);

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(s.x.Raw(), id, &hint));
    EXPECT_STREQ(hint.res_name, program_invocation_short_name);
    EXPECT_STREQ(hint.res_class, program_invocation_short_name);
    XFree(hint.res_name);
    XFree(hint.res_class);

    EXPECT_EQ(s.x.WindowName(id), title);
    EXPECT_EQ(s.x.Property32(id, "_NET_WM_PID"),
              std::vector<uint32_t>{static_cast<uint32_t>(getpid())});
    EXPECT_TRUE(Contains(s.x.AtomListProperty(id, "WM_PROTOCOLS"), "WM_DELETE_WINDOW"));
    EXPECT_TRUE(Contains(s.x.AtomListProperty(id, "_NET_WM_STATE"), "_NET_WM_STATE_FULLSCREEN"));

    // A plain window is not full-screen.
    auto plain = s.Platform().CreateWindow(PlainOptions("plain", Bounds(0, 0, 50, 50)));
    EXPECT_FALSE(Contains(s.x.AtomListProperty(HandleOf(*plain), "_NET_WM_STATE"),
                          "_NET_WM_STATE_FULLSCREEN"));
}

TEST(X11PlatformWindow, TitlesReachTheServerAsUtf8) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("first"));
    XWindowInfo info = ShowAndWait(s, *window, "first");
    for (const std::string title :
         {"Screen saver", "Заставка", "\xe2\x9c\x93 done", "Einstellungen f\xc3\xbcr Bilder"}) {
        window->SetTitle(title);
        TurnTheLoop(s.Platform());
        EXPECT_TRUE(WaitUntil([&] { return s.x.WindowName(info.Id) == title; }, DeadlineMs))
            << "title on the server: " << s.x.WindowName(info.Id);
    }
}

TEST(X11PlatformWindow, IconReachesTheServerAsGiven) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("iconic"));
    const XId id = HandleOf(*window);
    const int w = 3, h = 2;
    const std::vector<uint32_t> argb = {0xff000000, 0xffff0000, 0x8000ff00,
                                        0x000000ff, 0xffffffff, 0x12345678};
    window->SetIcon(argb, w, h);
    TurnTheLoop(s.Platform());
    std::vector<uint32_t> expected = {w, h};
    expected.insert(expected.end(), argb.begin(), argb.end());
    EXPECT_EQ(s.x.Property32(id, "_NET_WM_ICON"), expected);
    // Pixels that do not fill the size they claim change nothing.
    window->SetIcon(argb, 4, 4);
    TurnTheLoop(s.Platform());
    EXPECT_EQ(s.x.Property32(id, "_NET_WM_ICON"), expected);
}

TEST(X11PlatformWindow, CrossCursorIsTheOneShownOverTheWindow) {
    Session s(320, 240);
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(s.x.Raw(), &eventBase, &errorBase));
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    s.x.MovePointer(100, 100);

    struct Shape {
        unsigned short Width, Height, HotX, HotY;
    };
    auto current = [&] {
        XFixesCursorImage* image = XFixesGetCursorImage(s.x.Raw());
        if (!image)
            return Shape{};
        Shape shape{image->width, image->height, image->xhot, image->yhot};
        XFree(image);
        return shape;
    };
    window->SetCursor(platform::Cursor::Cross);
    Drain(s.Platform(), 20);
    Shape shown{};
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = current();
            return shown.Width == 15 && shown.Height == 15;
        },
        DeadlineMs))
        << "cursor " << shown.Width << "x" << shown.Height;
    EXPECT_EQ(shown.HotX, 7);
    EXPECT_EQ(shown.HotY, 7);

    window->SetCursor(platform::Cursor::Arrow);
    Drain(s.Platform(), 20);
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = current();
            return shown.Width == 12 && shown.Height == 17;
        },
        DeadlineMs))
        << "cursor " << shown.Width << "x" << shown.Height;
    EXPECT_EQ(shown.HotX, 0);
    EXPECT_EQ(shown.HotY, 0);
}

TEST(X11PlatformWindow, ShowAndHideMapAndUnmap) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(PlainOptions("toggle", Bounds(5, 6, 50, 40)));
    for (int round = 0; round < 2; ++round) {
        window->Show();
        ASSERT_TRUE(s.x.WaitForTopLevel("toggle", DeadlineMs));
        window->Hide();
        EXPECT_TRUE(WaitUntil(
            [&] {
                auto info = s.x.FindTopLevel("toggle", false);
                return info && !info->Viewable;
            },
            DeadlineMs));
    }
}

TEST(X11PlatformWindow, ExposedIsReportedWhenShown) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(PlainOptions("exposed", Bounds(0, 0, 60, 60)));
    window->Show();
    auto exposed =
        NextEvent(s.Platform(), [&](const Event& e) { return e.Type == EventType::Exposed; });
    ASSERT_TRUE(exposed);
    EXPECT_EQ(exposed->Target, window.get());
    EXPECT_EQ(exposed->Width, 60);
    EXPECT_EQ(exposed->Height, 60);
}

TEST(X11PlatformWindow, DialogIsCenteredModalAndAbove) {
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
    // Not resizable: the size hints pin the size.
    auto hints = s.x.Property32(box.Id, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_TRUE((hints[0] & 0x30) == 0x30) << "min and max size not both set";
    EXPECT_EQ(hints[5], 300u);  // min width
    EXPECT_EQ(hints[7], 300u);  // max width
}

}  // namespace
