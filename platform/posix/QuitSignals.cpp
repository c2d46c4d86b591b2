/*
 * Turns quit signals into a flag for the event loop to take, a bump of its wake-up descriptor and
 * a running deadline. The handler works through atomics at file scope, which the constructor fills
 * before it installs the handler and the destructor resets after putting the old actions back.
 * Member order matters too: sole_ is claimed before the deadline is made and given back after it
 * is gone.
 */
#include "QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "Platform.h"

namespace platform {

namespace {

// A handler can reach nothing but globals.
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<bool> signalled{false};
std::atomic<int> signalWakeFd{-1};
struct sigaction previousActions[std::size(Signals)];
bool signalTaken[std::size(Signals)];

std::atomic<bool> alive{false};
std::atomic<ProcessDeadline*> signalDeadline{nullptr};
std::atomic<bool> deadlineStarted{false};

extern "C" void OnQuitSignal(int) {
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    signalled = true;
    const uint64_t one = 1;
    ssize_t ignored = write(signalWakeFd.load(), &one, sizeof one);
    // Further signals change nothing: the deadline counts from the first.
    ProcessDeadline* deadline = signalDeadline.load();
    // The exchange gives false to the first signal alone, so a second one 40 ms later still leaves
    // the end at 60 ms.
    if (deadline && !deadlineStarted.exchange(true))
        deadline->Start(QuitSignals::GraceMs);
    (void)ignored;
    errno = savedErrno;
}

}  // namespace

QuitSignals::Sole::Sole() {
    if (alive.exchange(true))
        throw std::logic_error("only one platform may take the quit signals at a time");
}

QuitSignals::Sole::~Sole() {
    alive = false;
}

QuitSignals::QuitSignals(int wakeFd) : deadline_(0) {
    deadlineStarted = false;
    signalDeadline = &deadline_;
    signalled = false;
    signalWakeFd = wakeFd;
    for (size_t i = 0; i < std::size(Signals); ++i) {
        struct sigaction current;
        signalTaken[i] = sigaction(Signals[i], nullptr, &current) == 0 &&
                         !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
        if (!signalTaken[i])
            continue;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        signalTaken[i] = sigaction(Signals[i], &action, &previousActions[i]) == 0;
    }
}

QuitSignals::~QuitSignals() {
    for (size_t i = 0; i < std::size(Signals); ++i)
        if (signalTaken[i])
            sigaction(Signals[i], &previousActions[i], nullptr);
    signalWakeFd = -1;
    // Cleared here because deadline_ is destroyed right after this body, and its timer with it.
    signalDeadline = nullptr;
}

bool QuitSignals::Take() {
    return signalled.exchange(false);
}

bool QuitSignals::Pending() const {
    return signalled.load();
}

}  // namespace platform
