// SIGTERM, SIGINT and SIGHUP, as the session, a terminal and a closed terminal send them, end
// the program through the event loop: a Quit event, so windows close and memory is given back
// as on any other way out. The handler only sets a flag and bumps the wait's counter, so a
// signal that comes while the loop is busy ends its next wait at once.
//
// The loop cannot answer while it is stuck inside Xlib waiting for a reply that never comes
// (a stopped or stalled server), nor can a close path that talks to such a server finish. So
// the handler also starts a deadline: if the program is still there when it runs out, the
// process ends with status 0 at once. Shared by the ports on POSIX systems. The signals
// and their handler are the process's, so one lives at a time.
#pragma once

#include "ProcessDeadline.h"

namespace platform {

class QuitSignals {
public:
    // How long the loop has, from the first signal, to end the program before the deadline
    // does. The session that sends the signal wants the program gone within 100 ms; the rest
    // of those is the timer's signal and the teardown of the process.
    static constexpr int GraceMs = 60;

    // Takes the signals that are left at their default, with `wakeFd` (an eventfd) to bump:
    // a parent that ignores SIGINT keeps it ignored. Throws std::logic_error while another
    // one lives, platform::Error when the system gives no timer for the deadline.
    explicit QuitSignals(int wakeFd);
    // Gives the signals back as they were; a deadline that runs is called off.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether a quit signal came since the last Take.
    bool Take();
    bool Pending() const;

private:
    // Holds the place of the one there may be: taken before anything else, given back last.
    class Sole {
    public:
        Sole();
        ~Sole();
    };
    Sole sole_;
    ProcessDeadline deadline_;
};

}  // namespace platform
