// The event loop as the cases turn it: every wait bounded by the platform's own clock (the
// headless port's is virtual, so its waits cost no real time), events kept until a case
// asks for them, and the screen read back until it shows what is expected or the deadline
// passes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PortDriver.h"

namespace conformance {

constexpr int DeadlineMs = 5000;

class Loop {
public:
    explicit Loop(platform::Platform& platform) : platform_(platform) {}

    // Takes events until one matches, and gives it; false at the deadline. The events
    // before it are kept in Seen().
    bool Take(const std::function<bool(const platform::Event&)>& match, platform::Event& out,
              int timeoutMs = DeadlineMs);
    // Turns the loop until it has been quiet for quietMs; everything that came is in Seen().
    void Drain(int quietMs = 200);
    // Turns the loop once, briefly: a port sends what its calls buffered while it waits.
    void Turn();
    // Wakes the loop as another thread would and turns it until the wake-up is taken.
    void TakeWake();
    const std::vector<platform::Event>& Seen() const { return seen_; }
    void Forget() { seen_.clear(); }
    uint64_t Now() { return platform_.NowMs(); }

private:
    platform::Platform& platform_;
    std::vector<platform::Event> seen_;
};

// Fills a rectangle of a surface, clipped to it.
void Fill(const platform::PixelBuffer& buffer, const TRect& r, uint32_t rgb);

// Whether the screen shows what `expected` (screen coordinates) says in `area`, reading it
// back until it does or the deadline passes, the loop turning between reads. On failure
// `wrong` says where it first differed and how.
bool Shows(PortDriver& driver, Loop& loop, const TRect& area,
           const std::function<uint32_t(int, int)>& expected, std::string& wrong);

// A full-screen window shown on the main monitor, all of it presented in `rgb`, once the
// screen shows it: a size the desktop gives it afterwards (Resized) is drawn again.
std::unique_ptr<platform::Window> ShowFullScreen(platform::Platform& platform, PortDriver& driver,
                                                 Loop& loop, uint32_t rgb, std::string& wrong);

}  // namespace conformance
