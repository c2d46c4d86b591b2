// The skeleton of a POSIX port's event loop, which both the X11 and the Wayland port own:
// the wake-up its waits sleep on, the quit signals that bump it and become a Quit event, the
// clock, and WaitEvent's order (a wake-up, then a quit signal, then what the desktop has, then
// a sleep for what is left of the timeout). The port brings what talks to its desktop.
//
// It takes the process's quit signals, so one lives at a time: a second one throws
// std::logic_error, whichever port makes it.
#pragma once

#include <cstdint>

#include "EventWait.h"
#include "Platform.h"
#include "QuitSignals.h"
#include "WakeUp.h"

namespace platform {

class SignalledWait {
public:
    // Throws platform::Error when the system gives no wake-up or deadline, std::logic_error
    // while another one lives. Made before the port connects, so that a quit signal that
    // comes meanwhile still ends the program through the loop, at its first wait.
    SignalledWait() : quit_(wake_.Fd()) {}
    SignalledWait(const SignalledWait&) = delete;
    SignalledWait& operator=(const SignalledWait&) = delete;

    // From any thread: the next wait gives a Wake event.
    void Wake() { wake_.Wake(); }
    uint64_t NowMs() const { return MonotonicMs(); }
    // A quit signal came that the loop has not taken yet: a wait inside the port (for the
    // server to read pixels) gives up on it, as the program is about to end.
    bool QuitPending() const { return quit_.Pending(); }

    // Sleeps until `fd` (the desktop's connection) has something to read, a wake-up or quit
    // signal comes, or `ms` (< 0: no limit) pass. False when the sleep itself failed.
    bool Sleep(int fd, int ms) { return wake_.Sleep(fd, ms); }

    // The port's WaitEvent: `takePending(e)` takes one event the desktop has ready without
    // blocking, `block(ms)` sleeps until it may have one (as WaitForEvent says).
    template <class TakePending, class Block>
    bool Wait(Event& event, int timeoutMs, TakePending takePending, Block block) {
        return WaitForEvent(
            event, timeoutMs, [this] { return NowMs(); }, [this] { return wake_.Take(); },
            [this, &takePending](Event& pending) {
                if (quit_.Take()) {
                    pending = Event{};
                    pending.Type = EventType::Quit;
                    return true;
                }
                return takePending(pending);
            },
            block);
    }

private:
    // In this order and given back in the other: the quit signals bump the wake-up's counter.
    WakeUp wake_;
    QuitSignals quit_;
};

}  // namespace platform
