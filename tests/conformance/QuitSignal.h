// The session's quit signal as the POSIX ports' drivers send it, in the case's child process.
// The deadline the signal starts in the port is held back (its timer's signal blocked on the
// only thread there is) until the child ends, so that a loaded machine cannot end the child
// before it tells what its loop took; the X11 port's own tests let the deadline run.
#pragma once

#include <pthread.h>
#include <signal.h>

#include "ProcessDeadline.h"

namespace conformance {

inline void RaiseQuitSignal() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, platform::ProcessDeadline::TimerSignal());
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    raise(SIGTERM);
}

}  // namespace conformance
