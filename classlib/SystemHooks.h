// Where the class library's threads meet the system, so tests can stand in for it: how a
// thread is created, how long a pause lasts, and a report each time a thread is about to
// block. Never set by the program.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace SystemHooks {
// Creates a system thread; pthread_create's contract.
extern int (*CreateThread)(pthread_t* thread, const pthread_attr_t* attributes,
                           void* (*start)(void*), void* argument);
// Maps the time asked of Sleep to the time actually paused; empty means as asked.
extern std::function<unsigned(unsigned milliseconds)> PauseLength;
// Where a thread of the class library blocks.
enum class TThreadWait { Start, Pause, HandOver };
// Called on a thread that has found it must block and is about to, while it holds the lock
// that whatever wakes it takes: anything done after the call is seen by the wait. A wait
// that looks again and goes on waiting calls it again. Must not call into the thread object.
// Empty means nothing is called.
extern std::function<void(TThreadWait place)> ThreadWaits;

// Calls ThreadWaits, if it is set.
void ReportWait(TThreadWait place);

// Blocks on `changed` until `done` holds, reporting each time it is about to.
template <class TDone>
void WaitUntilDone(std::unique_lock<std::mutex>& guard, std::condition_variable& changed,
                   TThreadWait place, const TDone& done) {
    while (!done()) {
        ReportWait(place);
        changed.wait(guard);
    }
}
}  // namespace SystemHooks
