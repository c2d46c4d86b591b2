/*
 * Turns the platform's event queue into bounded waits and checks the screen against expected
 * colours. Events that a wait takes in without wanting them go to one shared list, which later
 * waits search before asking the platform again. The screen check turns the loop between reads, so
 * it fills that list too, and the full-screen helper looks there for a reason to paint again.
 */
#include "Loop.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace conformance {

using platform::Event;
using platform::EventType;

bool Loop::Take(const std::function<bool(const Event&)>& match, Event& out, int timeoutMs) {
    // Kept events come first, oldest first, so one that arrived during an earlier wait is still
    // found, even with a timeout of 0.
    for (auto it = seen_.begin(); it != seen_.end(); ++it)
        if (match(*it)) {
            out = *it;
            seen_.erase(it);
            return true;
        }
    const uint64_t end = platform_.NowMs() + static_cast<uint64_t>(timeoutMs);
    // The test now < end also keeps the unsigned end - now from wrapping. With a timeout of 5000,
    // an unwanted event after 1200 ms leaves 3800 for the next wait.
    for (uint64_t now = platform_.NowMs(); now < end; now = platform_.NowMs()) {
        Event event;
        if (!platform_.WaitEvent(event, static_cast<int>(end - now)))
            continue;
        if (match(event)) {
            out = event;
            return true;
        }
        seen_.push_back(event);
    }
    return false;
}

// The quiet time starts again with each event: at 200, events at 0 and 150 ms end the drain at
// 350.
void Loop::Drain(int quietMs) {
    Event event;
    while (platform_.WaitEvent(event, quietMs))
        seen_.push_back(event);
}

void Loop::Turn() {
    Event event;
    if (platform_.WaitEvent(event, 10))
        seen_.push_back(event);
}

void Loop::TakeWake() {
    platform_.Wake();
    const uint64_t end = platform_.NowMs() + 5000;
    Event event;
    while (platform_.NowMs() < end) {
        if (!platform_.WaitEvent(event, 100))
            continue;
        // The wake-up itself is dropped; whatever came before it is kept for Take.
        if (event.Type == platform::EventType::Wake)
            return;
        seen_.push_back(event);
    }
    ADD_FAILURE() << "the wake-up never came back";
}

void Fill(const platform::PixelBuffer& buffer, const TRect& r, uint32_t rgb) {
    const TRect cut = r.Intersect({0, 0, buffer.Width, buffer.Height});
    for (int y = cut.Top; y < cut.Bottom; ++y)
        for (int x = cut.Left; x < cut.Right; ++x)
            buffer.Row(y)[x] = rgb;
}

namespace {

std::string Hex(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

}  // namespace

bool Shows(PortDriver& driver, Loop& loop, const TRect& area,
           const std::function<uint32_t(int, int)>& expected, std::string& wrong) {
    const auto differs = [&] {
        const ScreenPixels shot = driver.ReadScreen(area);
        for (int y = 0; y < shot.Height; ++y)
            for (int x = 0; x < shot.Width; ++x) {
                const uint32_t want = driver.AsShown(expected(area.Left + x, area.Top + y));
                if (shot.At(x, y) != want) {
                    wrong = "at (" + std::to_string(area.Left + x) + ", " +
                            std::to_string(area.Top + y) + ") the screen shows " +
                            Hex(shot.At(x, y)) + ", not " + Hex(want);
                    return true;
                }
            }
        return false;
    };
    // The deadline is the platform's clock: on a port with a virtual one the turns advance it.
    const uint64_t end = loop.Now() + DeadlineMs;
    // The deadline is tested only after a read that differs, so what the last turn brought still
    // counts.
    while (differs()) {
        if (loop.Now() >= end)
            return false;
        loop.Turn();
    }
    // Earlier reads that differed have left their text here.
    wrong.clear();
    return true;
}

std::unique_ptr<platform::Window> ShowFullScreen(platform::Platform& platform, PortDriver& driver,
                                                 Loop& loop, uint32_t rgb, std::string& wrong) {
    platform::WindowOptions options;
    options.Title = "conformance";
    options.FullScreen = true;
    std::unique_ptr<platform::Window> window = platform.CreateWindow(options);
    window->Show();
    const auto paint = [&] {
        // Asked for anew at each paint, so a repaint covers the window's present size.
        const platform::PixelBuffer surface = window->Surface();
        Fill(surface, {0, 0, surface.Width, surface.Height}, rgb);
        window->Present({TRect{0, 0, surface.Width, surface.Height}});
    };
    paint();
    const TRect main{0, 0, PortDriver::MainWidth, PortDriver::MainHeight};
    // The desktop may lay the window out once more after it first shows; a program draws
    // all of a new size again, and the part an exposure asks for.
    for (int round = 0; round < 3; ++round) {
        if (Shows(
                driver, loop, main, [rgb](int, int) { return rgb; }, wrong))
            return window;
        for (const Event& event : loop.Seen())
            if (event.Target == window.get() &&
                (event.Type == EventType::Resized || event.Type == EventType::Exposed)) {
                paint();
                break;
            }
        // Without this, an old resize would cause a repaint in each later round.
        loop.Forget();
    }
    // The window is returned on failure too; a non-empty `wrong` tells the caller.
    return window;
}

}  // namespace conformance
