// TLiveThread: a thread of the class library as the application's end sees it, and the
// registry of those that are alive. A thread object is registered while it exists; the
// application's end ends every registered thread and waits, for a bounded time, until each
// is done with its object.
#pragma once

#include <chrono>
#include <memory>

class TLiveThread {
public:
    virtual ~TLiveThread() = default;

    // Registered until removed. The registry is never destroyed: a thread left to the end
    // of the process may still use it during exit, and the threads the program never frees
    // stay reachable through it.
    static void Add(std::shared_ptr<TLiveThread> thread);
    static void Remove(const TLiveThread* thread);
    // Ends every registered thread and waits until each is done with its object, for a
    // second at most in all: a thread that still runs after that is left to the end of the
    // process.
    static void EndAll();

    // Keeps the thread from starting and cuts its pause short, for good.
    virtual void End() = 0;
    // Waits until the thread is done with its object, or until `deadline`.
    virtual void WaitFinished(std::chrono::steady_clock::time_point deadline) = 0;
};
