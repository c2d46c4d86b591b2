// Full-screen windows of the X11 port: they cover the screen, on a bare server or under a
// window manager, and follow the primary monitor as RandR changes it, covering the others.
#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "RandrMonitors.h"
#include "WindowManager.h"
#include "X11Session.h"

namespace platformtest {
namespace {

// Starts an Xvfb server, runs the port on it, and checks the outcome through an X client as well
// as through the port's own answers. Each test follows one order: server and display first, then
// the starting size or monitor layout, then the window, which is shown, filled and presented
// before its pixels are read. The first test runs over several sizes and depths. The RandR tests
// lay out named monitors, and the last of them changes the layout while windows are up and waits
// for the port to report it.
struct ScreenCase {
    int Width;
    int Height;
    int Depth;
    bool WithWindowManager;
};

// GoogleTest finds this by argument-dependent lookup. The suite's name generator also goes through
// it, so the text may hold only letters, digits and underscores: {640, 480, 24, false} becomes
// 640x480x24_BareServer.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.Width << "x" << c.Height << "x" << c.Depth
        << (c.WithWindowManager ? "_WindowManager" : "_BareServer");
}

class FullScreenWindow : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FullScreenWindow, CoversTheScreenBorderless) {
    const ScreenCase c = GetParam();
    Session s(c.Width, c.Height, c.Depth);
    // Declared after the session, so the manager is destroyed before the server it is connected
    // to. It is started before the window is created.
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
    // A window manager may still move or resize the window after it becomes viewable, so the
    // geometry is polled. `info` lives outside the lambda so that the failure message can tell the
    // last geometry seen.
    ASSERT_TRUE(WaitUntil(
        [&] {
            // If the window cannot be described, the empty info has width 0, matches no case, and
            // the wait goes on.
            info = s.x.Describe(shown->Id).value_or(XWindowInfo{});
            return info.X == 0 && info.Y == 0 && info.Width == c.Width && info.Height == c.Height;
        },
        DeadlineMs))
        << "at " << info.X << "," << info.Y << " " << info.Width << "x" << info.Height;
    EXPECT_EQ(info.BorderWidth, 0);
    // Borderless: motif hints with the decorations flag set and no decorations.
    auto motif = s.x.Property32(info.Id, "_MOTIF_WM_HINTS");
    // The lines below index fields 0 and 2 (flags and decorations), so a shorter property must end
    // the test here.
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & 2) << "decorations field not in use";
    EXPECT_EQ(motif[2], 0u);

    // What the screen shows is the window, corner to corner.
    const platform::PixelBuffer buffer = window->Surface();
    EXPECT_EQ(buffer.Width, c.Width);
    EXPECT_EQ(buffer.Height, c.Height);
    EXPECT_GE(buffer.Pitch, buffer.Width);
    // Pure green has each channel at zero or at full, values that channels of any width can hold,
    // be it a depth of 16, 24 or 30.
    Fill(buffer, 0x00FF00);
    window->Present({TRect{0, 0, buffer.Width, buffer.Height}});
    // The last column and row are size minus one: for 640x480 the far corner is (639, 479) and the
    // middle (320, 240). A window one pixel short would miss a corner.
    const std::pair<int, int> spots[] = {{0, 0},
                                         {c.Width - 1, 0},
                                         {0, c.Height - 1},
                                         {c.Width - 1, c.Height - 1},
                                         {c.Width / 2, c.Height / 2}};
    for (auto [px, py] : spots)
        EXPECT_TRUE(ShowsPixel(s.x, px, py, 0x00FF00)) << "at " << px << "," << py;
}

// The bare server is tried at three depths, the window manager at 24 only.
INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenWindow,
                         ::testing::Values(ScreenCase{640, 480, 24, false},
                                           ScreenCase{1024, 768, 24, false},
                                           ScreenCase{800, 600, 16, false},
                                           ScreenCase{800, 600, 30, false},
                                           ScreenCase{1024, 768, 24, true}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// ---------------------------------------------------------------------------------------
// The primary monitor (RandR)

using Randr = testsupport::RandrMonitors;

TEST(X11PlatformScreen, TheScreenIsThePrimaryMonitor) {
    Xvfb xvfb(1024, 768);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    {
        // Two monitors, which leave part of the screen on none; the primary one is neither
        // the first made nor the largest.
        Randr randr(x);
        // The braces are x, y, width and height: LEFT covers columns 0 to 511, RIGHT columns 600
        // to 999 and rows 100 to 399. Columns 512 to 599 lie on no monitor.
        randr.Set("LEFT", {0, 0, 512, 768}, false, /*showsOutput=*/true);
        randr.Set("RIGHT", {600, 100, 400, 300}, true);
    }
    X11Platform port;
    EXPECT_EQ(port.ScreenSize().X, 400);
    EXPECT_EQ(port.ScreenSize().Y, 300);

    // Gray is neither the window's green nor the cover's black, so a pixel read later tells which
    // of the three is there.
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
    // Exactly the monitor shows the window, the other one is black, and what lies on no
    // monitor is left alone.
    EXPECT_TRUE(ShowsPixel(x, 600, 100, 0x00FF00));
    // The monitor's last pixel: 600 + 400 - 1 = 999 and 100 + 300 - 1 = 399.
    EXPECT_TRUE(ShowsPixel(x, 999, 399, 0x00FF00));
    EXPECT_TRUE(ShowsPixel(x, 0, 0, 0));
    EXPECT_TRUE(ShowsPixel(x, 511, 767, 0));
    // These four points lie just outside the monitors: right of LEFT, then left of, right of and
    // below RIGHT. They are read after the green and black checks, since an untouched desktop
    // would prove nothing before the window and cover are up.
    EXPECT_EQ(x.GetPixel(x.Root(), 512, 100), 0x404040u);
    EXPECT_EQ(x.GetPixel(x.Root(), 599, 100), 0x404040u);
    EXPECT_EQ(x.GetPixel(x.Root(), 1000, 399), 0x404040u);
    EXPECT_EQ(x.GetPixel(x.Root(), 999, 400), 0x404040u);
}

// The cover on the other monitor comes and goes with the window, shows the window's cursor,
// and is no window a window manager would manage or focus.
TEST(X11PlatformScreen, TheOtherMonitorsCoverGoesWithTheWindowAndShowsItsCursor) {
    Xvfb xvfb(1024, 768);
    ScopedEnv display("DISPLAY", xvfb.Display());
    XClient x(xvfb.Display());
    {
        Randr randr(x);
        randr.Set("LEFT", {0, 0, 512, 768}, true, /*showsOutput=*/true);
        randr.Set("RIGHT", {512, 0, 512, 768}, false);
    }
    X11Platform port;
    x.PaintDesktop(0x404040);
    // Counted once the port exists but before its window does, so the comparison at the end shows
    // a cover left behind.
    const size_t desktopWindows = x.TopLevelWindows().size();
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(x.Raw(), &eventBase, &errorBase));
    // Gives the width of the cursor the server is showing now, whichever window set it. Without an
    // image it is 0, which matches neither expected width. The image belongs to the caller and
    // must be freed.
    auto cursorWidth = [&] {
        XFixesCursorImage* image = XFixesGetCursorImage(x.Raw());
        const int width = image ? image->width : 0;
        if (image)
            XFree(image);
        return width;
    };

    auto window = port.CreateWindow(FullScreenOptions("saver"));
    // The second round shows that a cover once hidden comes back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("shown " + std::to_string(round + 1) + " times");
        window->Show();
        EXPECT_TRUE(ShowsPixel(x, 512, 0, 0));
        EXPECT_TRUE(ShowsPixel(x, 1023, 767, 0));
        const auto all = x.TopLevelWindows();
        const auto cover = std::find_if(all.begin(), all.end(), [](const XWindowInfo& w) {
            return w.Viewable && w.X == 512 && w.Y == 0 && w.Width == 512 && w.Height == 768;
        });
        // The cover is recognised by its geometry alone, and the iterator is dereferenced next, so
        // not finding it must stop the test.
        ASSERT_NE(cover, all.end());
        EXPECT_TRUE(cover->OverrideRedirect);

        // This point is on RIGHT, so the pointer is over the cover while the cursor is set on the
        // window.
        x.MovePointer(700, 100);
        // The cross first: the arrow after it shows that the cover's cursor changes again.
        for (auto [cursor, width] :
             {std::pair{platform::Cursor::Cross, 15}, std::pair{platform::Cursor::Arrow, 12}}) {
            window->SetCursor(cursor);
            Drain(port, 20);
            EXPECT_TRUE(WaitUntil([&] { return cursorWidth() == width; }, DeadlineMs))
                << "a cursor " << cursorWidth() << " pixels wide over the cover";
        }

        window->Hide();
        EXPECT_TRUE(ShowsPixel(x, 700, 100, 0x404040)) << "the cover is still up";
    }
    // Shown again so that the window is destroyed with its cover up, not already hidden.
    window->Show();
    EXPECT_TRUE(ShowsPixel(x, 700, 100, 0));
    window.reset();
    EXPECT_TRUE(ShowsPixel(x, 700, 100, 0x404040)) << "the cover outlived its window";
    EXPECT_EQ(x.TopLevelWindows().size(), desktopWindows);
}

// One change of layout, made while the windows are up. Name is also the test's name suffix, so it
// must be unique and fit a test name.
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
    // The server starts at 1024x768. Comparing widths is enough, as the only other start size is
    // 800x600.
    if (c.StartSize.X != 1024)
        randr.SetSize(c.StartSize.X, c.StartSize.Y);
    X11Platform port;
    ASSERT_EQ(port.ScreenSize().X, c.StartSize.X);

    auto window = port.CreateWindow(FullScreenOptions("saver"));
    // A control window, which must keep its place and size through the change.
    auto plain = port.CreateWindow(PlainOptions("plain", Bounds(20, 30, 100, 50)));
    window->Show();
    plain->Show();
    ASSERT_TRUE(x.WaitForTopLevel("saver", DeadlineMs));
    ASSERT_TRUE(x.WaitForTopLevel("plain", DeadlineMs));
    // Events still due from showing the windows are handled before the change, so that the Resized
    // awaited below is the one it causes.
    Drain(port, 50);

    c.Change(randr);
    auto resized = NextEvent(port, [](const Event& e) { return e.Type == EventType::Resized; });
    ASSERT_TRUE(resized) << "no Resized";
    EXPECT_EQ(resized->Target, window.get());
    EXPECT_EQ(resized->Width, c.Monitor.Width());
    EXPECT_EQ(resized->Height, c.Monitor.Height());
    EXPECT_EQ(port.ScreenSize().X, c.Monitor.Width());
    EXPECT_EQ(port.ScreenSize().Y, c.Monitor.Height());

    // Read once, without polling: by the time Resized is delivered, the server must already have
    // the window in its new place.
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
    // The surface is fetched anew after the change, because its size follows the monitor.
    ASSERT_EQ(buffer.Width, c.Monitor.Width());
    ASSERT_EQ(buffer.Height, c.Monitor.Height());
    Fill(buffer, 0x00FF00);
    window->Present({TRect{0, 0, buffer.Width, buffer.Height}});
    EXPECT_TRUE(ShowsPixel(x, c.Monitor.Right - 1, c.Monitor.Bottom - 1, 0x00FF00));
    // For a monitor at the origin this is (150, 0), clear of the plain window, which spans columns
    // 20 to 119 and rows 30 to 79 and may lie on top.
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
                                           MonitorChange{
                                               "PrimaryMonitorMoves",
                                               {1024, 768},
                                               [](Randr& r) {
                                                   // The screen stays 1024x768 here. Only the primary
                                                   // monitor differs, so the window must both move to
                                                   // (600, 100) and shrink to 400x300.
                                                   r.Set("RIGHT", {600, 100, 400, 300}, true);
                                                   r.SetPrimaryOutput(true);
                                               },
                                               Bounds(600, 100, 400, 300)}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace platformtest
