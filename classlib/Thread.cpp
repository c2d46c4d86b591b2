/*
 * Runs each thread object on a detached system thread, with a shared TState linking the object,
 * its thread and the application's shutdown. The constructor creates the thread, which blocks in
 * Run until Resumed or Ending is set; Execute follows unless the thread is already to stop, and
 * Finished is set last. Those flags change under Lock and are announced through Changed.
 * Synchronize passes work to the UI thread through a THandOver, which the destructor drops before
 * it waits.
 */
#include "Thread.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "HandOver.h"
#include "LiveThread.h"
#include "SyncQueue.h"

using SystemHooks::TThreadWait;

struct TThread::TState : TLiveThread {
    explicit TState(TThread* object) : Object(object) {}

    // Opens the start of the thread; `ending` makes it finish without running Execute.
    // Notifies under the lock: once it is released, a thread freeing itself may take the
    // state with it.
    void Release(bool resumed, bool ending) {
        std::lock_guard<std::mutex> guard(Lock);
        // Flags only go from false to true, so Release(false, true) after a Resume leaves both
        // set, and a thread still waiting at its start then skips Execute.
        Resumed = Resumed || resumed;
        Ending = Ending || ending;
        Changed.notify_all();
    }
    void End() override { Release(false, true); }
    void WaitFinished(std::chrono::steady_clock::time_point deadline) override {
        std::unique_lock<std::mutex> guard(Lock);
        // Gives up at the deadline even if the thread is still running; the predicate also covers
        // a finish that came before this wait.
        Changed.wait_until(guard, deadline, [this] { return Finished; });
    }

    std::mutex Lock;
    std::condition_variable Changed;
    TThread* Object;        // kept reachable: the program may never free it
    bool Resumed = false;   // Resume has opened the start
    bool Ending = false;    // the application ends or the object is freed
    bool Freed = false;     // the object's destructor has begun
    bool Finished = false;  // the thread is done with the object
    // Atomic because Terminate and GetTerminated use it without taking Lock.
    std::atomic<bool> Terminated{false};
    std::exception_ptr Fatal;
    std::shared_ptr<THandOver> HandOver;
};

namespace {

// The state of the TThread whose Execute runs on this thread, for Sleep.
thread_local TThread::TState* currentThread = nullptr;

struct TStart {
    std::shared_ptr<TThread::TState> State;
    TThread* Object;
    void (*Run)(const std::shared_ptr<TThread::TState>&, TThread*);
};

void* StartRoutine(void* argument) {
    // Takes over the TStart, which the constructor deletes only when creation fails. Run works on
    // a reference to its State, so it must last until Run returns, even after the object and its
    // own reference are gone.
    std::unique_ptr<TStart> start(static_cast<TStart*>(argument));
    start->Run(start->State, start->Object);
    return nullptr;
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
    TLiveThread::Add(state_);
    if (!CreateSuspended) {
        // The queued calls hold the state and not the object, so they can still run after the
        // object is freed. If the queue is closed, the second call ends the thread without
        // Execute.
        std::shared_ptr<TState> state = state_;
        Queue([state] { state->Release(true, false); }, [state] { state->Release(false, true); });
    }
}

TThread::~TThread() {
    std::shared_ptr<THandOver> handOver;
    {
        std::lock_guard<std::mutex> guard(state_->Lock);
        state_->Terminated = true;
        state_->Ending = true;
        state_->Freed = true;
        // The copy keeps the hand-over alive even if Synchronize resets the state's reference
        // before Drop is called.
        handOver = state_->HandOver;
    }
    state_->Changed.notify_all();
    if (handOver)
        handOver->Drop();
    // These are equal only on the object's own thread, as when Run deletes it. Finished is set
    // after that delete, so waiting here would never end.
    if (currentThread != state_.get()) {
        std::unique_lock<std::mutex> guard(state_->Lock);
        state_->Changed.wait(guard, [this] { return state_->Finished; });
    }
    TLiveThread::Remove(state_.get());
}

void TThread::Run(const std::shared_ptr<TState>& state, TThread* self) {
    bool run;
    {
        std::unique_lock<std::mutex> guard(state->Lock);
        SystemHooks::WaitUntilDone(guard, state->Changed, TThreadWait::Start,
                                   [&] { return state->Resumed || state->Ending; });
        // Terminate followed by Resume on a thread created suspended skips Execute and goes
        // straight to Finished.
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
    // The order of the tests matters: if Execute has deleted its own object, freed stops the read
    // of freeOnTerminate_ through a dangling pointer. When Execute was skipped, the object is left
    // to its owner.
    if (run && !freed && self->freeOnTerminate_)
        delete self;
    currentThread = nullptr;
    {
        // A destructor waiting on another thread may complete once it sees Finished, so from here
        // on only the state is used, not self.
        std::lock_guard<std::mutex> guard(state->Lock);
        state->Finished = true;
    }
    state->Changed.notify_all();
}

void __fastcall TThread::Resume() {
    std::shared_ptr<TState> state = state_;  // the object may free itself meanwhile
    state->Release(true, false);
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
        // The destructor sets Ending and reads HandOver under this same lock, so either it finds
        // this hand-over and drops it, or Ending is seen here and nothing is queued.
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
    // A thread with no TState, such as the UI thread, has nothing that could cut its pause short
    // and sleeps the full length.
    if (!state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(length));
        return;
    }
    // The end is fixed once, so a wake-up that is not an ending does not lengthen the pause: 100
    // ms woken after 30 waits only the remaining 70.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(length);
    std::unique_lock<std::mutex> guard(state->Lock);
    while (!state->Ending) {
        SystemHooks::ReportWait(TThreadWait::Pause);
        if (state->Changed.wait_until(guard, end) == std::cv_status::timeout)
            break;
    }
}

void TThread::Queue(TThreadMethod method, TThreadMethod dropped) {
    QueueForMainThread(std::move(method), std::move(dropped));
}
