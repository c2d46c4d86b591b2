/*
 * Bounds waits in two ways: by polling on the caller's thread, or by a second thread that acts
 * once the time runs out. That thread and the Watchdog's owner share two flags under one mutex.
 */
#include "Deadline.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs, int pollMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

Watchdog::Watchdog(int timeoutMs, std::function<void()> onExpire) {
    if (!onExpire) {
        onExpire = [timeoutMs] {
            std::fprintf(stderr, "Watchdog: deadline of %d ms passed, aborting\n", timeoutMs);
            std::fflush(stderr);
            std::abort();
        };
    }
    thread_ = std::thread([this, timeoutMs, action = std::move(onExpire)] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate makes spurious wakeups harmless and catches a cancel that came before the
        // wait began.
        if (cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return cancelled_; }))
            return;
        fired_ = true;
        // Released first, so that the action may call Fired(), which takes the same mutex.
        lock.unlock();
        action();
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    cv_.notify_all();
    // An action already under way finishes before the members it may use are gone.
    thread_.join();
}

bool Watchdog::Fired() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}

}  // namespace testsupport
