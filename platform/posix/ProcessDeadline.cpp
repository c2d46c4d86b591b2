/*
 * Ends the process from a POSIX timer's signal. Each deadline claims a slot in a global table,
 * stores its status and message there and gives the timer the slot's index, which comes back to
 * the handler with the signal. Construction only creates the timer; Start arms it, and destruction
 * marks the slot unused before deleting the timer.
 */
#include "ProcessDeadline.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "Fatal.h"
#include "Platform.h"

namespace platform {

namespace {

// The handler reaches the deadlines through globals: a slot a timer's signal names stays
// readable after its deadline is gone, marked unused, and the handler stays, so a late
// signal does nothing.
struct Slot {
    std::atomic<bool> Used{false};
    int Status = 0;
    char Message[512] = "";
    size_t Length = 0;
};
Slot slots[4];
bool installed = false;

extern "C" void OnDeadline(int, siginfo_t* info, void*) {
    // The same signal number can also arrive through kill or sigqueue, with another si_code; those
    // end nothing.
    if (info->si_code != SI_TIMER)
        return;
    const int index = info->si_value.sival_int;
    if (index < 0 || index >= static_cast<int>(std::size(slots)) || !slots[index].Used)
        return;
    const Slot& slot = slots[index];
    Die(slot.Message, slot.Length, slot.Status);
}

}  // namespace

int ProcessDeadline::TimerSignal() {
    return SIGRTMIN;
}

ProcessDeadline::ProcessDeadline(int status, const std::string& message) {
    for (size_t i = 0; i < std::size(slots) && slot_ < 0; ++i)
        if (!slots[i].Used)
            slot_ = static_cast<int>(i);
    if (slot_ < 0)
        throw Error("too many process deadlines at once");
    Slot& slot = slots[slot_];
    slot.Status = status;
    slot.Length = std::min(message.size(), sizeof slot.Message);
    std::memcpy(slot.Message, message.data(), slot.Length);

    if (!installed) {
        struct sigaction action {};
        action.sa_sigaction = OnDeadline;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        installed = sigaction(TimerSignal(), &action, nullptr) == 0;
    }
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = TimerSignal();
    event.sigev_value.sival_int = slot_;
    if (!installed || timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
        throw Error("cannot make a timer for a deadline");
    // Set last, so the handler finds the slot complete, and a constructor that throws above leaves
    // it free.
    slot.Used = true;
}

ProcessDeadline::~ProcessDeadline() {
    slots[slot_].Used = false;
    timer_delete(timer_);
}

void ProcessDeadline::Start(int ms) {
    // Counts from now and fires once, as it_interval stays zero: 1500 ms become 1 s and 500000000
    // ns. With 0 ms the timer is disarmed instead.
    itimerspec when{};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    timer_settime(timer_, 0, &when, nullptr);
}

}  // namespace platform
