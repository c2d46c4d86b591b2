// The X11 port's windows as the server and a window manager see them: in a host's window,
// their properties, titles, icon and cursor, showing and hiding, and the error box as a dialog.
#include <gtest/gtest.h>
#include <unistd.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RandrMonitors.h"
#include "X11Session.h"

namespace platformtest {
namespace {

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

// A host's window over two monitors: the window's surface is its part over the primary one,
// where its pixels go and from where what the server exposes is counted; the server's
// exposures of the rest are painted black by the port. The surface follows the primary
// monitor, and moved off it, the window is the surface whole again.
TEST(X11PlatformHostedWindow, OverTwoMonitorsTheSurfaceIsThePartOverThePrimaryOne) {
    Xvfb xvfb(640, 240);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    testsupport::RandrMonitors randr(x);
    randr.Set("LEFT", {0, 0, 320, 240}, false, /*showsOutput=*/true);
    randr.Set("RIGHT", {320, 0, 320, 240}, true);
    constexpr uint32_t HostBackground = 0x123456;
    // From 200 to 500 on the screen: its part over the right monitor is 180 wide at 120.
    const Window host =
        XCreateSimpleWindow(x.Raw(), x.Root(), 200, 20, 300, 200, 0, 0, HostBackground);
    XSelectInput(x.Raw(), host, StructureNotifyMask);
    XMapWindow(x.Raw(), host);
    x.Sync();
    X11Platform::Options options;
    options.HostWindow = host;
    X11Platform port(options);
    EXPECT_EQ(port.ScreenSize().X, 180);
    EXPECT_EQ(port.ScreenSize().Y, 200);
    auto window = port.CreateWindow(FullScreenOptions("hosted"));
    window->Show();
    // The surface is of the size of `place`, and what is presented shows there on the screen.
    auto expectSurfaceAt = [&](const TRect& place, uint32_t color) {
        const platform::PixelBuffer buffer = window->Surface();
        ASSERT_EQ(buffer.Width, place.Width());
        ASSERT_EQ(buffer.Height, place.Height());
        Fill(buffer, color);
        window->Present({TRect{0, 0, buffer.Width, buffer.Height}});
        EXPECT_TRUE(ShowsPixel(x, place.Left, place.Top, color));
        EXPECT_TRUE(ShowsPixel(x, place.Right - 1, place.Bottom - 1, color));
    };
    expectSurfaceAt(Bounds(320, 20, 180, 200), 0x00FF00);
    EXPECT_TRUE(ShowsPixel(x, 200, 20, 0)) << "the part over the other monitor is not black";
    EXPECT_TRUE(ShowsPixel(x, 319, 219, 0));
    Drain(port, 50);

    // A window of ours over both parts, gone again: from 250 to 400 on the screen, 50 to 200
    // in the host's window, 0 to 80 on the surface.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF0000;
    const Window over =
        XCreateWindow(x.Raw(), x.Root(), 250, 70, 150, 40, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x.Raw(), over);
    x.Sync();
    ASSERT_TRUE(ShowsPixel(x, 260, 80, 0xFF0000));
    XDestroyWindow(x.Raw(), over);
    x.Sync();
    auto exposed = NextEvent(port, [](const Event& e) { return e.Type == EventType::Exposed; });
    ASSERT_TRUE(exposed);
    EXPECT_EQ(exposed->X, 0);
    EXPECT_EQ(exposed->Y, 50);
    EXPECT_EQ(exposed->Width, 80);
    EXPECT_EQ(exposed->Height, 40);
    EXPECT_TRUE(ShowsPixel(x, 260, 80, 0)) << "the exposed part beside the surface is not black";

    // The left monitor becomes the primary one: the surface is the part over it.
    randr.Set("LEFT", {0, 0, 320, 240}, true, /*showsOutput=*/true);
    randr.Announce();
    auto left = NextEvent(port, [](const Event& e) { return e.Type == EventType::Resized; });
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Width, 120);
    EXPECT_EQ(left->Height, 200);
    expectSurfaceAt(Bounds(200, 20, 120, 200), 0xFFFF00);
    EXPECT_TRUE(ShowsPixel(x, 320, 20, 0)) << "the part over the other monitor is not black";

    XMoveWindow(x.Raw(), host, 330, 20);
    x.Sync();
    auto resized = NextEvent(port, [](const Event& e) { return e.Type == EventType::Resized; });
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->Width, 300);
    EXPECT_EQ(resized->Height, 200);
    EXPECT_EQ(port.ScreenSize().X, 300);
    expectSurfaceAt(Bounds(330, 20, 300, 200), 0x0000FF);
    window.reset();
    XDestroyWindow(x.Raw(), host);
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
    struct Case {
        platform::Cursor Cursor;
        const char* Name;
        Shape Expected;
    };
    // The cross first: the arrow after it shows that the window's cursor changes again.
    for (const Case& c : {Case{platform::Cursor::Cross, "Cross", {15, 15, 7, 7}},
                          Case{platform::Cursor::Arrow, "Arrow", {12, 17, 0, 0}}}) {
        SCOPED_TRACE(c.Name);
        window->SetCursor(c.Cursor);
        Drain(s.Platform(), 20);
        Shape shown{};
        EXPECT_TRUE(WaitUntil(
            [&] {
                shown = current();
                return shown.Width == c.Expected.Width && shown.Height == c.Expected.Height;
            },
            DeadlineMs))
            << "cursor " << shown.Width << "x" << shown.Height;
        EXPECT_EQ(shown.HotX, c.Expected.HotX);
        EXPECT_EQ(shown.HotY, c.Expected.HotY);
    }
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
}  // namespace platformtest
