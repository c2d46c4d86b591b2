// TThread: a thread of the program besides the UI thread, and Sleep, the system's pause.
//
// A thread object runs Execute on its own system thread. It is created suspended or
// running, started by Resume, asked to stop by Terminate (a flag that Execute reads, nothing
// more), and hands work to the UI thread with Synchronize, which runs the call between two
// messages of the application's loop while the thread waits.
//
// Calls for the UI thread wait in the queue of SyncQueue.h; a thread that hands one over
// waits for it in a THandOver. What the thread asks of the system goes through SystemHooks,
// where tests stand in for the system.
//
// The end of the application ends every thread that is still alive (TLiveThread): it
// closes the queue and abandons hand-overs that the loop has not run (their threads go on
// with an error, the call never runs), cuts the threads' pauses short and waits for them to
// leave Execute. Nothing else ever cuts a pause short: Terminate does not, so a stop request
// takes effect when the current pause ends.
// Why the end waits for them instead of leaving them to the end of the process: a thread
// that outlived the application could only wake into objects being destroyed (the window,
// the queue, the class library's own state during exit), and with its pause cut short the
// wait costs no more than the time Execute takes to see the end.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "Component.h"
#include "Exception.h"
#include "Property.h"
#include "SystemHooks.h"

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
