// TThread: a thread of the program besides the UI thread, and Sleep, the system's pause.
//
// A thread object runs Execute on its own system thread. It is created suspended or
// running, started by Resume, asked to stop by Terminate (a flag that Execute reads, nothing
// more), and hands work to the UI thread with Synchronize, which runs the call between two
// messages of the application's loop while the thread waits.
//
// Calls for the UI thread wait in one queue of the process. This unit knows nothing of the
// application above it: the application opens the queue as it starts, sets WakeMainThread so
// a queued call wakes its loop, and runs the calls with CheckSynchronize in each turn of the
// loop. While the queue is closed (no application yet, or it has ended) a call is dropped at
// once instead of queued.
//
// The end of the application ends every thread that is still alive: it closes the queue and
// abandons hand-overs that the loop has not run (their threads go on with an error, the call
// never runs), cuts the threads' pauses short and waits for them to leave Execute. Nothing
// else ever cuts a pause short: Terminate does not, so a stop request takes effect when the
// current pause ends.
// Why the end waits for them instead of leaving them to the end of the process: a thread
// that outlived the application could only wake into objects being destroyed (the window,
// the queue, the class library's own state during exit), and with its pause cut short the
// wait costs no more than the time Execute takes to see the end.
#pragma once

#include <pthread.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "Component.h"
#include "Exception.h"
#include "Property.h"

using TThreadMethod = std::function<void()>;

class TThread : public TObject {
public:
    // Creates the system thread. Suspended, it waits for Resume. Not suspended, it starts at
    // the next turn of the application's message loop: C++ gives a base class no step after
    // the constructors of the classes derived from it, and the thread must not call Execute
    // on an object still being built. Raises EThread when the system cannot create it.
    explicit __fastcall TThread(bool CreateSuspended);
    // Waits until the thread has left Execute, first cutting its pause short and abandoning
    // its hand-over, so freeing a thread never hangs on a pause or on the loop. A thread
    // that frees itself (FreeOnTerminate) does not wait for itself.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a suspended thread; on one already started it does nothing.
    void __fastcall Resume();
    // Queues `method` for the UI thread, to run at the next turn of the application's loop,
    // and returns without waiting. Safe from any thread. If the queue is closed, or closes
    // before the call has run, `dropped` is called instead: at once, or on the thread that
    // ends the application.
    static void Queue(TThreadMethod method, TThreadMethod dropped = {});
    // Asks Execute to stop: sets Terminated and nothing else.
    void __fastcall Terminate();

    bool GetFreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    bool GetFinished() const;
    // The exception that left Execute, kept without being reported; null if none did.
    std::exception_ptr GetFatalException() const;

    // When Execute has returned, the object is freed by its own thread. False by default.
    PROPERTY(bool, FreeOnTerminate, TThread, GetFreeOnTerminate, SetFreeOnTerminate);
    // Execute has been left or skipped, and the thread is done with the object.
    READONLY_PROPERTY(bool, Finished, TThread, GetFinished);

    struct TState;  // shared with the system thread and with the application's shutdown

protected:
    // The thread's body.
    virtual void __fastcall Execute() = 0;

    // Runs `method` on the UI thread between two messages of the application's loop and
    // waits until it has returned; an exception it raises is raised again here. Called on
    // the UI thread, it runs the method at once. Raises EThread (ThreadSyncAbandoned) when
    // the application has ended before the method could run; the method then never runs.
    void __fastcall Synchronize(const TThreadMethod& method);
    template <class T>
    void __fastcall Synchronize(void (__fastcall T::*method)()) {
        T* self = static_cast<T*>(this);
        Synchronize(TThreadMethod([self, method] { (self->*method)(); }));
    }

    bool GetTerminated() const;
    READONLY_PROPERTY(bool, Terminated, TThread, GetTerminated);

private:
    static void Run(const std::shared_ptr<TState>& state, TThread* self);

    std::shared_ptr<TState> state_;
    std::atomic<bool> freeOnTerminate_{false};
};

// Pauses the calling thread for `milliseconds`. The pause of a TThread is cut short only
// when the application ends or the thread object is freed.
void Sleep(unsigned milliseconds);

// Called by the application as it starts, on the thread that runs its loop: that thread
// becomes the UI thread and calls may be queued for it from now on.
void OpenSynchronizeQueue();
// On the UI thread: runs the calls that were queued when it was called, oldest first, and
// returns whether any ran. A call queued meanwhile waits for the next check, so a call that
// queues another cannot keep the loop here. An exception leaving a call leaves this function
// too; the calls behind it stay queued.
bool CheckSynchronize();
// Wakes the UI thread's loop; called after each call queued for it, under the queue's lock,
// so the application is still there when it runs. The application sets it before it opens
// the queue and clears it once EndThreadsWithApplication has closed the queue again.
extern std::function<void()> WakeMainThread;

// Called by the application as it ends: closes the queue, so the calls still in it are
// dropped and no new one is taken, cuts every thread's pause short and waits, for a bounded
// time, until each has left Execute. A thread that still runs after that is left to the end
// of the process.
void EndThreadsWithApplication();

// Where the class library meets the system, so tests can stand in for it. Never set by the
// program.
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
}  // namespace SystemHooks
