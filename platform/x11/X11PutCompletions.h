// The shared-memory puts the X server has not yet said it has read, drawable by drawable,
// and the wait for them: the class library draws over a window's image right after it is
// presented, and must not change pixels the server is still reading. Private to the X11
// port; the UI thread's.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace platform {
class SignalledWait;
}  // namespace platform

namespace platform::x11 {

class Connection;

class PutCompletions {
public:
    // A quit signal cuts a wait short: the program ends rather than draws. A wake-up does not:
    // what another thread asked for may be drawn at once.
    PutCompletions(Connection& connection, SignalledWait& loop);
    PutCompletions(const PutCompletions&) = delete;
    PutCompletions& operator=(const PutCompletions&) = delete;

    // A put to `drawable` went out, whose completion the server will send.
    void Sent(Drawable drawable);
    // Counts `event` off if it is a completion; false for any other event.
    bool Note(const XEvent& event);
    // The drawable's puts will never be answered: it is gone, or not ours any more.
    void Forget(Drawable drawable);
    // Waits, within a patience limit, until the server has read every put so far. At once
    // when it has said so already, which it has by the next tick but for a large put.
    void Await();

private:
    struct InFlight {
        Drawable Target;
        int Count;
    };
    bool Pending() const;

    Connection& connection_;
    SignalledWait& loop_;
    std::vector<InFlight> inFlight_;  // an entry per drawable, kept at 0 to allocate nothing
};

}  // namespace platform::x11
