// Deadlines for tests that wait on something outside themselves (an X server, a child
// process, an event loop), so a hang turns into a failure instead of a stuck run.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

// Calls pred every pollMs until it returns true (then true) or timeoutMs passed (then
// false; pred is tried once more at the deadline).
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs, int pollMs = 10);

// Runs onExpire on its own thread if it is not destroyed within timeoutMs. Use it to
// unblock a call that has no timeout of its own (e.g. push an event into a loop that
// blocks without limit); the default action prints a message and aborts the process.
class Watchdog {
public:
    explicit Watchdog(int timeoutMs, std::function<void()> onExpire = {});
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool Fired() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool cancelled_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace testsupport
