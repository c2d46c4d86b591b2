#include "Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace SystemHooks {
int (*CreateThread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = pthread_create;
std::function<unsigned(unsigned)> PauseLength;
std::function<void(TThreadWait)> ThreadWaits;
}  // namespace SystemHooks

std::function<void()> WakeMainThread;

namespace {

using SystemHooks::TThreadWait;

// The calls queued for the UI thread. Never destroyed: a thread left to the end of the
// process may still queue a call during exit, and finds the queue closed.
struct TSyncQueue {
    struct TCall {
        TThreadMethod Call;
        TThreadMethod Dropped;
    };
    std::mutex Lock;
    std::deque<TCall> Calls;
    bool Open = false;
    std::thread::id MainThread = std::this_thread::get_id();
};
TSyncQueue& SyncQueue() {
    static TSyncQueue* queue = new TSyncQueue;
    return *queue;
}
// Made while the program loads, on its first thread: until an application opens the queue,
// that thread is the UI thread.
TSyncQueue& syncQueueAtLoad = SyncQueue();

bool InMainThread() {
    TSyncQueue& queue = SyncQueue();
    std::lock_guard<std::mutex> guard(queue.Lock);
    return std::this_thread::get_id() == queue.MainThread;
}

void ReportWait(TThreadWait place) {
    if (SystemHooks::ThreadWaits)
        SystemHooks::ThreadWaits(place);
}

// Blocks on `changed` until `done` holds, telling the tests' hook each time it is about to.
template <class TDone>
void WaitUntilDone(std::unique_lock<std::mutex>& guard, std::condition_variable& changed,
                   TThreadWait place, const TDone& done) {
    while (!done()) {
        ReportWait(place);
        changed.wait(guard);
    }
}

// One call handed to the UI thread and the worker waiting for it.
struct THandOver {
    enum TPhase { Pending, Running, Done, Dropped };

    explicit THandOver(TThreadMethod method) : Method(std::move(method)) {}

    // On the UI thread, from the loop.
    void Run() {
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Phase != Pending)
                return;
            Phase = Running;
        }
        std::exception_ptr error;
        try {
            Method();
        } catch (...) {
            error = std::current_exception();
        }
        {
            // Moved, not copied: from here on the waiting thread alone holds the exception,
            // so its count never moves on two threads at once.
            std::lock_guard<std::mutex> guard(Lock);
            Error = std::move(error);
            Phase = Done;
        }
        Changed.notify_all();
    }
    // The call will never run: the application ended, or the thread object is being freed.
    void Drop() {
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Phase == Pending)
                Phase = Dropped;
        }
        Changed.notify_all();
    }
    // On the worker: waits for the end of the call, or for it to be dropped, and takes the
    // exception the call raised, if any, out of the hand-over.
    TPhase Wait(std::exception_ptr& error) {
        std::unique_lock<std::mutex> guard(Lock);
        WaitUntilDone(guard, Changed, TThreadWait::HandOver,
                      [this] { return Phase == Done || Phase == Dropped; });
        error = std::move(Error);
        return Phase;
    }

    const TThreadMethod Method;
    std::mutex Lock;
    std::condition_variable Changed;
    TPhase Phase = Pending;
    std::exception_ptr Error;
};

}  // namespace

struct TThread::TState {
    explicit TState(TThread* object) : Object(object) {}

    std::mutex Lock;
    std::condition_variable Changed;
    TThread* Object;        // kept reachable: the program may never free it
    bool Resumed = false;   // Resume has opened the start
    bool Ending = false;    // the application ends or the object is freed
    bool Freed = false;     // the object's destructor has begun
    bool Finished = false;  // the thread is done with the object
    std::atomic<bool> Terminated{false};
    std::exception_ptr Fatal;
    std::shared_ptr<THandOver> HandOver;
};

namespace {

// Every thread object that has not been freed, so the application's end can reach them.
// Never destroyed: a thread left to the end of the process may still use it during exit,
// and the objects the program never frees stay reachable through it.
struct TRegistry {
    std::mutex Lock;
    std::vector<std::shared_ptr<TThread::TState>> Threads;
};
TRegistry& Registry() {
    static TRegistry* registry = new TRegistry;
    return *registry;
}

// The state of the TThread whose Execute runs on this thread, for Sleep.
thread_local TThread::TState* currentThread = nullptr;

struct TStart {
    std::shared_ptr<TThread::TState> State;
    TThread* Object;
    void (*Run)(const std::shared_ptr<TThread::TState>&, TThread*);
};

void* StartRoutine(void* argument) {
    std::unique_ptr<TStart> start(static_cast<TStart*>(argument));
    start->Run(start->State, start->Object);
    return nullptr;
}

// Opens the start of a thread; `ending` makes it finish without running Execute.
// Notifies under the lock: once it is released, a thread freeing itself may take the
// state with it.
void Release(TThread::TState& state, bool resumed, bool ending) {
    std::lock_guard<std::mutex> guard(state.Lock);
    state.Resumed = state.Resumed || resumed;
    state.Ending = state.Ending || ending;
    state.Changed.notify_all();
}

}  // namespace

__fastcall TThread::TThread(bool CreateSuspended) : state_(std::make_shared<TState>(this)) {
    // The system thread is detached: whoever needs its end waits for Finished, which the
    // thread sets as the last thing it does with the object.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* start = new TStart{state_, this, &TThread::Run};
    pthread_t thread;
    int error = SystemHooks::CreateThread(&thread, &attributes, StartRoutine, start);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete start;
        throw EThread(Msg::ThreadCreateError(std::strerror(error)));
    }
    {
        std::lock_guard<std::mutex> guard(Registry().Lock);
        Registry().Threads.push_back(state_);
    }
    if (!CreateSuspended) {
        std::shared_ptr<TState> state = state_;
        Queue([state] { Release(*state, true, false); }, [state] { Release(*state, false, true); });
    }
}

TThread::~TThread() {
    std::shared_ptr<THandOver> handOver;
    {
        std::lock_guard<std::mutex> guard(state_->Lock);
        state_->Terminated = true;
        state_->Ending = true;
        state_->Freed = true;
        handOver = state_->HandOver;
    }
    state_->Changed.notify_all();
    if (handOver)
        handOver->Drop();
    if (currentThread != state_.get()) {
        std::unique_lock<std::mutex> guard(state_->Lock);
        state_->Changed.wait(guard, [this] { return state_->Finished; });
    }
    std::lock_guard<std::mutex> guard(Registry().Lock);
    auto& threads = Registry().Threads;
    threads.erase(std::remove(threads.begin(), threads.end(), state_), threads.end());
}

void TThread::Run(const std::shared_ptr<TState>& state, TThread* self) {
    bool run;
    {
        std::unique_lock<std::mutex> guard(state->Lock);
        WaitUntilDone(guard, state->Changed, TThreadWait::Start,
                      [&] { return state->Resumed || state->Ending; });
        run = !state->Ending && !state->Terminated;
    }
    currentThread = state.get();
    if (run) {
        try {
            self->Execute();
        } catch (...) {
            // Kept, never reported: the thread just ends.
            std::lock_guard<std::mutex> guard(state->Lock);
            state->Fatal = std::current_exception();
        }
    }
    bool freed;
    {
        std::lock_guard<std::mutex> guard(state->Lock);
        freed = state->Freed;
    }
    if (run && !freed && self->freeOnTerminate_)
        delete self;
    currentThread = nullptr;
    {
        std::lock_guard<std::mutex> guard(state->Lock);
        state->Finished = true;
    }
    state->Changed.notify_all();
}

void __fastcall TThread::Resume() {
    std::shared_ptr<TState> state = state_;  // the object may free itself meanwhile
    Release(*state, true, false);
}

void __fastcall TThread::Terminate() {
    state_->Terminated = true;
}

bool TThread::GetTerminated() const {
    return state_->Terminated;
}

bool TThread::GetFinished() const {
    std::lock_guard<std::mutex> guard(state_->Lock);
    return state_->Finished;
}

std::exception_ptr TThread::GetFatalException() const {
    std::lock_guard<std::mutex> guard(state_->Lock);
    return state_->Fatal;
}

void __fastcall TThread::Synchronize(const TThreadMethod& method) {
    if (InMainThread()) {
        method();
        return;
    }
    auto handOver = std::make_shared<THandOver>(method);
    {
        std::lock_guard<std::mutex> guard(state_->Lock);
        if (state_->Ending)
            throw EThread(Msg::ThreadSyncAbandoned);
        state_->HandOver = handOver;
    }
    Queue([handOver] { handOver->Run(); }, [handOver] { handOver->Drop(); });
    std::exception_ptr error;
    THandOver::TPhase phase = handOver->Wait(error);
    {
        std::lock_guard<std::mutex> guard(state_->Lock);
        state_->HandOver.reset();
    }
    if (phase == THandOver::Dropped)
        throw EThread(Msg::ThreadSyncAbandoned);
    if (error)
        std::rethrow_exception(std::move(error));
}

void Sleep(unsigned milliseconds) {
    unsigned length =
        SystemHooks::PauseLength ? SystemHooks::PauseLength(milliseconds) : milliseconds;
    TThread::TState* state = currentThread;
    if (!state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(length));
        return;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(length);
    std::unique_lock<std::mutex> guard(state->Lock);
    while (!state->Ending) {
        ReportWait(TThreadWait::Pause);
        if (state->Changed.wait_until(guard, end) == std::cv_status::timeout)
            break;
    }
}

void TThread::Queue(TThreadMethod method, TThreadMethod dropped) {
    TSyncQueue& queue = SyncQueue();
    {
        std::lock_guard<std::mutex> guard(queue.Lock);
        if (queue.Open) {
            queue.Calls.push_back({std::move(method), std::move(dropped)});
            if (WakeMainThread)
                WakeMainThread();
            return;
        }
    }
    if (dropped)
        dropped();
}

void OpenSynchronizeQueue() {
    TSyncQueue& queue = SyncQueue();
    std::lock_guard<std::mutex> guard(queue.Lock);
    queue.Open = true;
    queue.MainThread = std::this_thread::get_id();
}

bool CheckSynchronize() {
    TSyncQueue& queue = SyncQueue();
    size_t waiting;
    {
        std::lock_guard<std::mutex> guard(queue.Lock);
        if (std::this_thread::get_id() != queue.MainThread)
            return false;
        waiting = queue.Calls.size();
    }
    bool ran = false;
    // One at a time: a call may run a nested loop (an error box) that checks the queue
    // itself, and then takes the next calls in their order.
    for (; waiting > 0; --waiting) {
        TThreadMethod call;
        {
            std::lock_guard<std::mutex> guard(queue.Lock);
            if (queue.Calls.empty())
                break;
            call = std::move(queue.Calls.front().Call);
            queue.Calls.pop_front();
        }
        ran = true;
        call();
    }
    return ran;
}

void EndThreadsWithApplication() {
    std::deque<TSyncQueue::TCall> left;
    {
        TSyncQueue& queue = SyncQueue();
        std::lock_guard<std::mutex> guard(queue.Lock);
        queue.Open = false;
        left.swap(queue.Calls);
    }
    for (TSyncQueue::TCall& call : left)
        if (call.Dropped)
            call.Dropped();
    std::vector<std::shared_ptr<TThread::TState>> threads;
    {
        std::lock_guard<std::mutex> guard(Registry().Lock);
        threads = Registry().Threads;
    }
    for (auto& state : threads)
        Release(*state, false, true);
    // Execute sees the end at its next pause or hand-over; one that looks at neither is
    // given a moment and then left to the end of the process.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (auto& state : threads) {
        std::unique_lock<std::mutex> guard(state->Lock);
        state->Changed.wait_until(guard, deadline, [&] { return state->Finished; });
    }
}
