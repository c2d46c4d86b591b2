// A POSIX port's way into a sleeping wait from elsewhere, and the one place it sleeps: an
// event counter (eventfd) that Wake and the quit signals bump, watched beside the connection
// to the display server.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Milliseconds on the monotonic clock the port's waits count on.
uint64_t MonotonicMs();

class WakeUp {
public:
    // Throws platform::Error when the system has no counter to give.
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    // From any thread: the next Take is true, and a Sleep now or later returns at once.
    void Wake();
    // Whether a wake-up came since the last Take. Cleared before the caller acts on it, so
    // a Wake that finds it still set is covered by this one.
    bool Take() { return pending_.exchange(false); }
    bool Pending() const { return pending_.load(); }
    // The counter, which a signal handler may bump too: write(2) is safe there.
    int Fd() const { return fd_; }

    // Sleeps until `connectionFd` has something to read, the counter is bumped, a signal
    // arrives or timeoutMs (< 0: no limit) pass. False when the sleep itself failed.
    bool Sleep(int connectionFd, int timeoutMs);

private:
    int fd_ = -1;
    std::atomic<bool> pending_{false};
};

}  // namespace platform
