// A deadline after which the process ends at once, whatever its threads are doing (one may
// be stuck inside Xlib waiting for a server that never answers): its message, if any, on
// standard error, then _exit with its status. It runs on a timer's signal, so it costs no
// thread. Shared by the ports on POSIX systems.
#pragma once

#include <time.h>

#include <string>

namespace platform {

class ProcessDeadline {
public:
    // Throws platform::Error when the system gives no timer.
    explicit ProcessDeadline(int status, const std::string& message = {});
    // Called off, if it was running.
    ~ProcessDeadline();
    ProcessDeadline(const ProcessDeadline&) = delete;
    ProcessDeadline& operator=(const ProcessDeadline&) = delete;

    // Starts it, to run out `ms` from now; safe in a signal handler.
    void Start(int ms);

    // The real-time signal its timer raises, which a thread may block to hold every deadline
    // back until it unblocks it.
    static int TimerSignal();

private:
    int slot_ = -1;
    timer_t timer_{};
};

}  // namespace platform
