#include "SyncQueue.h"

#include <deque>
#include <mutex>
#include <thread>

std::function<void()> WakeMainThread;

namespace {

// Never destroyed: a thread left to the end of the process may still queue a call during
// exit, and finds the queue closed.
struct TSyncQueue {
    struct TCall {
        std::function<void()> Call;
        std::function<void()> Dropped;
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

}  // namespace

bool InMainThread() {
    TSyncQueue& queue = SyncQueue();
    std::lock_guard<std::mutex> guard(queue.Lock);
    return std::this_thread::get_id() == queue.MainThread;
}

void QueueForMainThread(std::function<void()> call, std::function<void()> dropped) {
    TSyncQueue& queue = SyncQueue();
    {
        std::lock_guard<std::mutex> guard(queue.Lock);
        if (queue.Open) {
            queue.Calls.push_back({std::move(call), std::move(dropped)});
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
        std::function<void()> call;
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

void CloseSynchronizeQueue() {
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
}
