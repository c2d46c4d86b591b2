// THandOver: one call that a thread hands to the UI thread, and the thread waiting for it
// (TThread::Synchronize). The call runs once on the UI thread, or never if it is dropped
// first; the waiting thread learns which, and gets the exception the call raised, if any.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

class THandOver {
public:
    enum TPhase { Pending, Running, Done, Dropped };

    explicit THandOver(std::function<void()> method) : method_(std::move(method)) {}
    THandOver(const THandOver&) = delete;
    THandOver& operator=(const THandOver&) = delete;

    // On the UI thread, from the loop.
    void Run();
    // The call will never run: the application ended, or the thread object is being freed.
    void Drop();
    // On the waiting thread: waits for the end of the call, or for it to be dropped, and
    // takes the exception the call raised, if any, out of the hand-over.
    TPhase Wait(std::exception_ptr& error);

private:
    const std::function<void()> method_;
    std::mutex lock_;
    std::condition_variable changed_;
    TPhase phase_ = Pending;
    std::exception_ptr error_;
};
