// The real executable in a screen-saver host's window on a private Xvfb: the test plays the
// host. It makes a window, hands its id over in XSCREENSAVER_WINDOW (and `--root` on the
// command line, as the hosts do) and reads the window's pixels back.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Deadline.h"
#include "RandrMonitors.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;
using testsupport::XId;
using testsupport::XPixels;

constexpr int ScreenWidth = 1024, ScreenHeight = 768;
// What the host showed before the saver came: in no picture, text or line of the saver.
constexpr uint32_t HostBackground = 0x123456;
// The first picture frame's own area (no other frame, no crosshair line covers it), clipped
// to the smallest window below.
constexpr int FrameX = 10, FrameY = 40, FrameWidth = 140, FrameHeight = 50;

std::string Hex(XId id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

class HostedTest : public ::testing::Test {
protected:
    explicit HostedTest(int screenWidth = ScreenWidth, int screenHeight = ScreenHeight)
        : xvfb(screenWidth, screenHeight), x(xvfb.Display()) {}
    ~HostedTest() override {
        for (XId window : hosts)
            XDestroyWindow(x.Raw(), window);
    }

    // A host's window: a top-level window of the test's own, mapped, showing its own
    // background. `events` are what the host selects on it besides StructureNotifyMask.
    XId MakeHost(int left, int top, int width, int height, long events = 0) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = HostBackground;
        attributes.event_mask = StructureNotifyMask | events;
        Display* display = x.Raw();
        const XId window =
            XCreateWindow(display, x.Root(), left, top, width, height, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        hosts.push_back(window);
        XMapWindow(display, window);
        x.Sync();
        EXPECT_TRUE(
            WaitUntil([&] { return x.Describe(window) && x.Describe(window)->Viewable; }, 10000));
        return window;
    }

    // The saver as a host starts it, with a window id (or whatever else) in
    // XSCREENSAVER_WINDOW.
    std::unique_ptr<SaverProcess> StartHosted(const std::string& window) {
        SaverProcess::Options options =
            SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display(), {"--root"});
        options.SetEnv["XSCREENSAVER_WINDOW"] = window;
        // Its messages are the test's to read, and in its failures' messages.
        options.EchoErrors = false;
        return std::make_unique<SaverProcess>(options);
    }

    // The status line as the saver lays it out for a screen of that size at `corner` of the
    // window.
    ::testing::AssertionResult StatusLineLaidOutFor(XId window, int width, int height,
                                                    e2e::Corner corner = {}) {
        return e2e::StatusLineLaidOutFor(e2e::ShownOn(x, window), width, height, corner);
    }

    // The saver in its own full-screen window: what the picture frame shows there.
    XPixels FrameInOwnWindow() {
        SaverProcess::Options options = SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display());
        options.UnsetEnv = {"XSCREENSAVER_WINDOW"};
        SaverProcess saver(options);
        // Taken once two looks in a row agree: a look between two puts of one present may
        // catch the picture half drawn, lit all the same.
        XPixels frame;
        XPixels previous;
        EXPECT_TRUE(WaitUntil(
            [&] {
                if (!StatusLineLaidOutFor(x.Root(), ScreenWidth, ScreenHeight))
                    return false;
                previous = frame;
                frame = x.GetImage(x.Root(), FrameX, FrameY, FrameWidth, FrameHeight);
                return e2e::Lit(frame.Pixels) && frame.Pixels == previous.Pixels;
            },
            20000))
            << "the saver's own window did not show its first picture: "
            << StatusLineLaidOutFor(x.Root(), ScreenWidth, ScreenHeight).message();
        x.ClickAt(ScreenWidth - 20, 20);
        EXPECT_EQ(testsupport::SaverExitCode(saver), 0);
        return frame;
    }

    std::set<XId> TopLevelIds() {
        std::set<XId> ids;
        for (const auto& window : x.TopLevelWindows())
            ids.insert(window.Id);
        return ids;
    }

    // Whether the host's connection has received a ButtonPress on that window.
    bool HostGotPress(XId window) {
        XEvent event;
        return XCheckTypedWindowEvent(x.Raw(), window, ButtonPress, &event);
    }

    testsupport::Xvfb xvfb;
    testsupport::XClient x;
    std::vector<XId> hosts;
};

struct HostSize {
    const char* Name;
    int Left, Top, Width, Height;
};

void PrintTo(const HostSize& size, std::ostream* os) {
    *os << size.Name << " " << size.Width << "x" << size.Height;
}

class HostSizeTest : public HostedTest, public ::testing::WithParamInterface<HostSize> {};

// The window's size is the saver's screen: the status line at the window's bottom, centered
// on it; the first frame's picture at its place from the window's corner, the same pixels
// as in the saver's own window; black where no picture is; nothing left of what the host
// showed; and no window of the saver's own.
TEST_P(HostSizeTest, DrawsItsPicturesAndStatusLineLaidOutForTheHostsWindow) {
    const HostSize size = GetParam();
    const XPixels ownFrame = FrameInOwnWindow();
    const XId host = MakeHost(size.Left, size.Top, size.Width, size.Height);
    const std::set<XId> before = TopLevelIds();
    auto saver = StartHosted(Hex(host));
    EXPECT_TRUE(
        WaitUntil([&] { return StatusLineLaidOutFor(host, size.Width, size.Height); }, 20000))
        << StatusLineLaidOutFor(host, size.Width, size.Height).message() << "\n"
        << saver->Errors();
    // The frame shows its picture for the first steps and again after each round; another
    // saver's picture or another place would never match.
    XPixels frame;
    EXPECT_TRUE(WaitUntil(
        [&] {
            frame = x.GetImage(host, FrameX, FrameY, FrameWidth, FrameHeight);
            return frame.Pixels == ownFrame.Pixels;
        },
        20000))
        << "the first frame does not show its picture at " << FrameX << "," << FrameY;
    const XPixels all = x.GetImage(host, 0, 0, size.Width, size.Height);
    EXPECT_EQ(std::count(all.Pixels.begin(), all.Pixels.end(), HostBackground), 0)
        << "pixels of the host's background left";
    // Right of the frames, above where the message rises: black.
    EXPECT_EQ(all.At(size.Width - 8, 20), 0u);
    EXPECT_EQ(TopLevelIds(), before) << "the saver made a window of its own";
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(x.Raw(), host, &root, &parent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(count, 0u) << "the saver put windows into the host's";
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostSizeTest,
                         ::testing::Values(HostSize{"Preview", 300, 200, 160, 120},
                                           HostSize{"Small", 40, 30, 320, 240},
                                           HostSize{"Screen", 0, 0, ScreenWidth, ScreenHeight}),
                         [](const auto& info) { return info.param.Name; });

// The host may resize its window (its settings dialog does); each size lays the saver out
// again, growing and shrinking.
TEST_F(HostedTest, AResizeOfTheHostsWindowLaysItOutAgain) {
    const XId host = MakeHost(40, 30, 320, 240);
    auto saver = StartHosted(Hex(host));
    ASSERT_TRUE(WaitUntil([&] { return StatusLineLaidOutFor(host, 320, 240); }, 20000))
        << saver->Errors();
    const std::pair<int, int> sizes[] = {{480, 360}, {200, 150}, {640, 200}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        XResizeWindow(x.Raw(), host, width, height);
        x.Sync();
        EXPECT_TRUE(WaitUntil([&] { return StatusLineLaidOutFor(host, width, height); }, 10000))
            << StatusLineLaidOutFor(host, width, height).message();
    }
    ASSERT_TRUE(saver->Running());
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// The host owns the input: a press on its window reaches the host and leaves the saver
// running. The saver selects no button presses there (X lets only one client do so; it
// would have failed). The resize after the press shows the saver still handles its
// window's events after it.
TEST_F(HostedTest, APressOnTheHostsWindowGoesToTheHostAndLeavesTheSaverRunning) {
    const XId host = MakeHost(40, 30, 320, 240, ButtonPressMask);
    auto saver = StartHosted(Hex(host));
    ASSERT_TRUE(WaitUntil([&] { return StatusLineLaidOutFor(host, 320, 240); }, 20000))
        << saver->Errors();
    for (unsigned button : {1u, 3u}) {
        x.ClickAt(40 + 160, 30 + 100, button);
        EXPECT_TRUE(WaitUntil([&] { return HostGotPress(host); }, 5000))
            << "the host did not get its press of button " << button;
    }
    XResizeWindow(x.Raw(), host, 400, 300);
    x.Sync();
    EXPECT_TRUE(WaitUntil([&] { return StatusLineLaidOutFor(host, 400, 300); }, 10000));
    EXPECT_TRUE(saver->Running()) << "a press ended the saver";
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// A host that takes its window away (the daemon unblanking, the settings dialog closing)
// ends the saver cleanly.
TEST_F(HostedTest, DestroyingTheHostsWindowEndsItWithZero) {
    const XId host = MakeHost(40, 30, 320, 240);
    auto saver = StartHosted(Hex(host));
    ASSERT_TRUE(WaitUntil([&] { return StatusLineLaidOutFor(host, 320, 240); }, 20000))
        << saver->Errors();
    XDestroyWindow(x.Raw(), host);
    hosts.clear();
    x.Sync();
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0) << saver->Errors();
}

// A window id in decimal, as some hosts write it, names the same window.
TEST_F(HostedTest, ADecimalWindowIdNamesTheSameWindow) {
    const XId host = MakeHost(40, 30, 320, 240);
    auto saver = StartHosted(std::to_string(host));
    EXPECT_TRUE(WaitUntil([&] { return StatusLineLaidOutFor(host, 320, 240); }, 20000))
        << saver->Errors();
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// Two monitors side by side, the right one primary: a host's window over both of them.
class SpanningHostTest : public HostedTest {
protected:
    SpanningHostTest() : HostedTest(2 * ScreenWidth, ScreenHeight) {
        testsupport::RandrMonitors randr(x);
        randr.Set("LEFT", {0, 0, ScreenWidth, ScreenHeight}, false, /*showsOutput=*/true);
        randr.Set("RIGHT", {ScreenWidth, 0, ScreenWidth, ScreenHeight}, true);
    }

    // Waits until the window shows only black in the rectangle.
    ::testing::AssertionResult BlackIn(XId window, int left, int top, int width, int height) {
        XPixels pixels;
        if (WaitUntil(
                [&] {
                    pixels = x.GetImage(window, left, top, width, height);
                    return std::count(pixels.Pixels.begin(), pixels.Pixels.end(), 0u) ==
                           static_cast<std::ptrdiff_t>(pixels.Pixels.size());
                },
                10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << std::count_if(pixels.Pixels.begin(), pixels.Pixels.end(),
                                [](uint32_t pixel) { return pixel != 0; })
               << " pixels not black in " << width << "x" << height << "+" << left << "+" << top;
    }
};

// The saver lays itself out on the part of the window over the primary monitor, as on a
// screen of that part's size, and keeps the rest black, so its layout is not split across
// the monitors' seam. Moved off the primary monitor, the window is the saver's screen whole.
TEST_F(SpanningHostTest, TheLayoutTakesThePartOverThePrimaryMonitorAndTheRestIsBlack) {
    constexpr int HostLeft = ScreenWidth - 500, HostWidth = 1000, HostHeight = 600;
    constexpr int PartLeft = ScreenWidth - HostLeft, PartWidth = HostLeft + HostWidth - ScreenWidth;
    const XId host = MakeHost(HostLeft, 84, HostWidth, HostHeight);
    auto saver = StartHosted(Hex(host));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return StatusLineLaidOutFor(host, PartWidth, HostHeight, {PartLeft, 0});
        },
        20000))
        << StatusLineLaidOutFor(host, PartWidth, HostHeight, {PartLeft, 0}).message() << "\n"
        << saver->Errors();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return e2e::Lit(
                x.GetImage(host, PartLeft + FrameX, FrameY, FrameWidth, FrameHeight).Pixels);
        },
        20000))
        << "the first frame does not show at " << FrameX << "," << FrameY << " of the part";
    EXPECT_TRUE(BlackIn(host, 0, 0, PartLeft, HostHeight)) << "over the other monitor";
    const XPixels all = x.GetImage(host, 0, 0, HostWidth, HostHeight);
    EXPECT_EQ(std::count(all.Pixels.begin(), all.Pixels.end(), HostBackground), 0)
        << "pixels of the host's background left";

    XMoveWindow(x.Raw(), host, 10, 84);
    x.Sync();
    EXPECT_TRUE(WaitUntil([&] { return StatusLineLaidOutFor(host, HostWidth, HostHeight); }, 10000))
        << StatusLineLaidOutFor(host, HostWidth, HostHeight).message();
    EXPECT_TRUE(WaitUntil(
        [&] { return e2e::Lit(x.GetImage(host, FrameX, FrameY, FrameWidth, FrameHeight).Pixels); },
        10000))
        << "the first frame does not show at the window's corner";
    saver->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// What a host may hand over that names no window to draw into.
struct UnusableValue {
    const char* Name;
    std::string Value;  // "gone": the id of a window that was destroyed; "gone-decimal" alike
    bool Malformed;     // else: well-formed, but no window of that id exists
};

void PrintTo(const UnusableValue& bad, std::ostream* os) {
    *os << bad.Name << " \"" << bad.Value << "\"";
}

class UnusableValueTest : public HostedTest, public ::testing::WithParamInterface<UnusableValue> {};

// Exit status 1 and a message that says what was wrong, with no window drawn anywhere.
TEST_P(UnusableValueTest, SaysSoAndEndsWithStatusOne) {
    const UnusableValue bad = GetParam();
    std::string value = bad.Value;
    std::string id;
    if (bad.Value == "gone" || bad.Value == "gone-decimal") {
        const XId gone = MakeHost(0, 0, 10, 10);
        XDestroyWindow(x.Raw(), gone);
        hosts.clear();
        x.Sync();
        id = Hex(gone);
        value = bad.Value == "gone" ? id : std::to_string(gone);
    }
    const std::set<XId> before = TopLevelIds();
    auto saver = StartHosted(value);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 1);
    const std::string errors = saver->Errors();
    const std::string expected =
        bad.Malformed
            ? "TavroSaver01: XSCREENSAVER_WINDOW does not name a window: \"" + value + "\""
            : "TavroSaver01: there is no window " + id + " on the X display \"" + xvfb.Display() +
                  "\" to draw into";
    EXPECT_EQ(errors.substr(0, errors.find('\n')), expected) << errors;
    EXPECT_EQ(TopLevelIds(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnusableValueTest,
    ::testing::Values(UnusableValue{"DestroyedWindow", "gone", false},
                      UnusableValue{"DestroyedWindowInDecimal", "gone-decimal", false},
                      UnusableValue{"Letters", "zz", true},
                      UnusableValue{"HexPrefixAlone", "0x", true},
                      UnusableValue{"TrailingJunk", "0x60000cq", true},
                      UnusableValue{"Negative", "-5", true}, UnusableValue{"Zero", "0", true}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
