// The queue of calls for the UI thread: TThread::Queue and Synchronize put calls in it from
// any thread, and the application's loop runs them.
//
// There is one queue in the process, and it knows nothing of the application above it: the
// application opens the queue as it starts, sets WakeMainThread so a queued call wakes its
// loop, runs the calls with CheckSynchronize in each turn of the loop and closes the queue
// as it ends. While the queue is closed (no application yet, or it has ended) a call is
// dropped at once instead of queued.
#pragma once

#include <functional>

// Called by the application as it starts, on the thread that runs its loop: that thread
// becomes the UI thread and calls may be queued for it from now on.
void OpenSynchronizeQueue();
// Queues `call` for the UI thread and wakes its loop. Safe from any thread. If the queue is
// closed, or closes before the call has run, `dropped` is called instead: at once, or on
// the thread that closes it.
void QueueForMainThread(std::function<void()> call, std::function<void()> dropped);
// On the UI thread: runs the calls that were queued when it was called, oldest first, and
// returns whether any ran. A call queued meanwhile waits for the next check, so a call that
// queues another cannot keep the loop here. An exception leaving a call leaves this function
// too; the calls behind it stay queued.
bool CheckSynchronize();
// Called by the application as it ends: the calls still queued are dropped, and no new one
// is taken.
void CloseSynchronizeQueue();
// Whether the calling thread is the UI thread: the one that opened the queue last, or until
// one has, the program's first thread.
bool InMainThread();

// Wakes the UI thread's loop; called after each call queued for it, under the queue's lock,
// so the application is still there when it runs. The application sets it before it opens
// the queue and clears it once it has closed the queue again.
extern std::function<void()> WakeMainThread;
