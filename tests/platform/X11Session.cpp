/*
 * Helpers that X11 tests use to build window and server options, take events from the platform,
 * draw into pixel buffers and check what the server shows. Events come through the platform's own
 * queue, while windows and pixels are read over the separate XClient connection, so the two sides
 * are not in step and the checks poll until a deadline. A helper that waits for one event discards
 * those it takes before it, so tests must ask for events in the order they arrive.
 */
#include "X11Session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>

namespace platformtest {

Xvfb::Options ServerOptions(int width, int height, int depth, std::vector<std::string> extraArgs) {
    Xvfb::Options options;
    options.Width = width;
    options.Height = height;
    options.Depth = depth;
    options.ExtraArgs = std::move(extraArgs);
    return options;
}

WindowOptions FullScreenOptions(const std::string& title) {
    WindowOptions options;
    options.Title = title;
    options.FullScreen = true;
    options.Borderless = true;
    return options;
}

WindowOptions PlainOptions(const std::string& title, TRect bounds, bool dialog) {
    WindowOptions options;
    options.Title = title;
    options.Bounds = bounds;
    options.Dialog = dialog;
    return options;
}

// The cast is unchecked: the window must be an X11Window.
XId HandleOf(const platform::Window& window) {
    return static_cast<const X11Window&>(window).Handle();
}

std::optional<Event> NextEvent(platform::Platform& platform,
                               const std::function<bool(const Event&)>& match, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Worked out anew on each turn, so events that don't match can't stretch the deadline:
        // with 5000 ms given and one passed over after 1200, the next wait gets 3800.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // The cast drops fractions, so less than a millisecond left counts as time out.
        if (left <= 0)
            return std::nullopt;
        Event event;
        if (!platform.WaitEvent(event, static_cast<int>(left)))
            return std::nullopt;
        if (match(event))
            return event;
    }
}

std::vector<Event> Drain(platform::Platform& platform, int quietMs) {
    std::vector<Event> events;
    Event event;
    // The quiet time starts again after each event; the cap ends the loop when events never stop
    // coming.
    while (events.size() < 10000 && platform.WaitEvent(event, quietMs))
        events.push_back(event);
    return events;
}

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

void TurnTheLoop(platform::Platform& platform) {
    Event event;
    // Takes at most one event, which is lost to the caller.
    platform.WaitEvent(event, 0);
}

void FillRect(const platform::PixelBuffer& buffer, const TRect& r, uint32_t color) {
    // Clipping keeps the writes inside the buffer: {-5, 10, 20, 30} becomes {0, 10, 20, 30}, 20
    // pixels on each of 20 rows.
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

std::vector<unsigned long> RawPixels(XClient& x, XId window, const TRect& r) {
    // The rectangle must lie inside the window, or the server answers with an error instead of an
    // image.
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

unsigned long ServerPixel(uint32_t rgb, int depth) {
    const unsigned long r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (depth) {
        case 16:
            // 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
            return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        case 30: {
            // 0xFF becomes 1020 | 3 = 1023, and 0x80 becomes 512 | 2 = 514.
            auto wide = [](unsigned long c) { return c << 2 | c >> 6; };
            return wide(r) << 20 | wide(g) << 10 | wide(b);
        }
        default:
            return rgb;
    }
}

bool ShowsRaw(XClient& x, XId window, const TRect& r,
              const std::function<unsigned long(int, int)>& expected, std::string& wrong) {
    return WaitUntil(
        [&] {
            const std::vector<unsigned long> shown = RawPixels(x, window, r);
            int count = 0;
            std::ostringstream text;
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int px = r.Left; px < r.Right; ++px) {
                    // Expected is asked in window coordinates, while the pixels read start at the
                    // rectangle's corner.
                    const unsigned long want = expected(px, y);
                    const unsigned long got =
                        shown[static_cast<size_t>(y - r.Top) * r.Width() + (px - r.Left)];
                    // Each mismatch is counted, but only the first five are described.
                    if (got != want && count++ < 5)
                        text << std::hex << "pixel " << std::dec << px << "," << y << " is "
                             << std::hex << got << " instead of " << want << "\n";
                }
            // Replaced on each try, so it ends up describing the last one, and is empty on
            // success.
            wrong = text.str();
            return count == 0;
        },
        DeadlineMs);
}

bool ShowsPixel(XClient& x, int px, int py, uint32_t rgb) {
    return WaitUntil([&] { return x.GetPixel(x.Root(), px, py) == rgb; }, DeadlineMs);
}

}  // namespace platformtest
