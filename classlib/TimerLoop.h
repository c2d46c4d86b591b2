// TTimerLoop: the message loop as the timers see it, its clock and the timers it fires.
// There is one while the application exists, from its construction to its destruction;
// a timer reaches it through Running(), and while there is none a timer may be set up but
// never ticks.
#pragma once

#include <cstdint>

class TTimer;

class TTimerLoop {
public:
    TTimerLoop(const TTimerLoop&) = delete;
    TTimerLoop& operator=(const TTimerLoop&) = delete;

    // The loop of the application that exists, or null.
    static TTimerLoop* Running() { return running_; }

    // The clock the timers' due times are counted on.
    virtual uint64_t NowMs() = 0;
    // `timer` ticks when it is due from now on; adding it again changes nothing.
    virtual void AddTimer(TTimer* timer) = 0;
    virtual void RemoveTimer(TTimer* timer) = 0;

protected:
    TTimerLoop() { running_ = this; }
    ~TTimerLoop() {
        if (running_ == this)
            running_ = nullptr;
    }

private:
    static inline TTimerLoop* running_ = nullptr;
};
