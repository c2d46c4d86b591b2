// The shape of a desktop port's WaitEvent, written once: a wake-up first, then one event the
// port has pending, and only then a block for what is left of the caller's timeout. The port
// brings the steps that talk to its desktop.
#pragma once

#include <cstdint>

#include "Platform.h"

namespace platform {

// What is left of a timeout of `timeoutMs` (< 0: none) that started at `startMs`, at `nowMs`:
// -1 without a limit, 0 once it has run out, else the milliseconds still to wait.
inline int TimeLeftMs(uint64_t startMs, uint64_t nowMs, int timeoutMs) {
    if (timeoutMs < 0)
        return -1;
    const uint64_t elapsed = nowMs >= startMs ? nowMs - startMs : 0;
    if (elapsed >= static_cast<uint64_t>(timeoutMs))
        return 0;
    return static_cast<int>(static_cast<uint64_t>(timeoutMs) - elapsed);
}

// A time limit of `timeoutMs` (< 0: none) from `startMs`, on whatever monotonic clock the
// caller counts in: every timed wait of a port sleeps for what it says is left.
class Deadline {
public:
    Deadline(uint64_t startMs, int timeoutMs) : start_(startMs), timeout_(timeoutMs) {}
    // -1 without a limit, 0 once it has run out, else the milliseconds still to wait.
    int LeftMs(uint64_t nowMs) const { return TimeLeftMs(start_, nowMs, timeout_); }

private:
    uint64_t start_;
    int timeout_;
};

// Takes the next event into `event`; false when `timeoutMs` (< 0: no limit) ran out first.
// The port's steps:
//   now()             milliseconds on its monotonic clock;
//   takeWake()        true once for each time another thread's Wake has been taken;
//   takePending(e)    one event the desktop has ready, without blocking; false when
//                     everything it had was passed over;
//   block(ms)         sleeps until the desktop or a wake-up has something, or ms (-1: no
//                     limit) pass. It may return early for any reason: the loop looks again.
template <class Now, class TakeWake, class TakePending, class Block>
bool WaitForEvent(Event& event, int timeoutMs, Now now, TakeWake takeWake, TakePending takePending,
                  Block block) {
    const Deadline deadline(now(), timeoutMs);
    for (;;) {
        // A wake-up first, so a stream of input cannot hold off the other threads' calls.
        if (takeWake()) {
            event = Event{};
            event.Type = EventType::Wake;
            return true;
        }
        if (takePending(event))
            return true;
        // An event that was passed over neither ends the wait early nor starts the timeout
        // again: the wait goes on for what is left of it.
        const int left = deadline.LeftMs(now());
        if (left == 0)
            return false;
        block(left);
    }
}

}  // namespace platform
