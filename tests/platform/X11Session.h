// What the X11 port's tests share: a private X server with the platform on it and our own
// connection to drive and inspect it, and ways to wait, each with a deadline, for the events
// the platform reports and the pixels the server shows. It brings in Xlib, whose macros
// (None, Bool) would replace GoogleTest's names: include it after GoogleTest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Deadline.h"
#include "X11Platform.h"
#include "X11Window.h"
#include "XClient.h"
#include "Xvfb.h"

namespace platformtest {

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
                            std::vector<std::string> extraArgs = {});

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

WindowOptions FullScreenOptions(const std::string& title);
WindowOptions PlainOptions(const std::string& title, TRect bounds, bool dialog = false);

XId HandleOf(const platform::Window& window);

// Takes events until one matches; nullopt when the deadline passes first.
std::optional<Event> NextEvent(platform::Platform& platform,
                               const std::function<bool(const Event&)>& match,
                               int timeoutMs = DeadlineMs);

// Everything that arrives until the queue stays quiet for quietMs.
std::vector<Event> Drain(platform::Platform& platform, int quietMs = 200);

// Shows the window and waits until the X server has it mapped and the platform has
// reported the first Exposed for it.
XWindowInfo ShowAndWait(Session& s, platform::Window& window, const std::string& title);

// Runs the loop for a moment: its wait sends the requests the calls before it buffered.
void TurnTheLoop(platform::Platform& platform);

void FillRect(const platform::PixelBuffer& buffer, const TRect& r, uint32_t color);
void Fill(const platform::PixelBuffer& buffer, uint32_t color);

bool Contains(const std::vector<std::string>& list, const std::string& item);

// The server's own pixel values of a rectangle of a window, read on our connection: what
// the visual holds, before any conversion back to 8-bit channels.
std::vector<unsigned long> RawPixels(XClient& x, XId window, const TRect& r);

// 0x00RRGGBB as the server's visual of that depth stores it: 8-bit channels as they are,
// cut to RGB565, or widened to 10 bits by repeating their top bits (so white stays white).
unsigned long ServerPixel(uint32_t rgb, int depth);

// Whether the server shows these raw pixel values in a rectangle of a window, waiting for
// it: a put from the platform's connection is done when the server gets to it, and only a
// round trip there would say when. On failure `wrong` tells where it differed.
bool ShowsRaw(XClient& x, XId window, const TRect& r,
              const std::function<unsigned long(int, int)>& expected, std::string& wrong);

// Whether the screen shows 0x00RRGGBB at x, y within the deadline.
bool ShowsPixel(XClient& x, int px, int py, uint32_t rgb);

}  // namespace platformtest
