#include "HandOver.h"

#include "SystemHooks.h"

void THandOver::Run() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (phase_ != Pending)
            return;
        phase_ = Running;
    }
    std::exception_ptr error;
    try {
        method_();
    } catch (...) {
        error = std::current_exception();
    }
    {
        // Moved, not copied: from here on the waiting thread alone holds the exception, so
        // its count never moves on two threads at once.
        std::lock_guard<std::mutex> guard(lock_);
        error_ = std::move(error);
        phase_ = Done;
    }
    changed_.notify_all();
}

void THandOver::Drop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (phase_ == Pending)
            phase_ = Dropped;
    }
    changed_.notify_all();
}

THandOver::TPhase THandOver::Wait(std::exception_ptr& error) {
    std::unique_lock<std::mutex> guard(lock_);
    SystemHooks::WaitUntilDone(guard, changed_, SystemHooks::TThreadWait::HandOver,
                               [this] { return phase_ == Done || phase_ == Dropped; });
    error = std::move(error_);
    return phase_;
}
