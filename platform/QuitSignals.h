// SIGTERM and SIGINT, as the session and a terminal send them, end the program through the
// event loop: a Quit event, so windows close and memory is given back as on any other way
// out. The handler only sets a flag and bumps the wait's counter, so a signal that comes
// while the loop is busy ends its next wait at once. Shared by the ports on POSIX
// systems; one at a time.
#pragma once

namespace platform {

class QuitSignals {
public:
    // Takes the signals that are left at their default, with `wakeFd` (an eventfd) to bump:
    // a parent that ignores SIGINT keeps it ignored.
    explicit QuitSignals(int wakeFd);
    // Gives the signals back as they were.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether a quit signal came since the last Take.
    bool Take();
    bool Pending() const;
};

}  // namespace platform
