#include "LiveThread.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
struct TRegistry {
    std::mutex Lock;
    std::vector<std::shared_ptr<TLiveThread>> Threads;
};
TRegistry& Registry() {
    static TRegistry* registry = new TRegistry;
    return *registry;
}
}  // namespace

void TLiveThread::Add(std::shared_ptr<TLiveThread> thread) {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    Registry().Threads.push_back(std::move(thread));
}

void TLiveThread::Remove(const TLiveThread* thread) {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    auto& threads = Registry().Threads;
    threads.erase(std::remove_if(threads.begin(), threads.end(),
                                 [thread](const auto& live) { return live.get() == thread; }),
                  threads.end());
}

void TLiveThread::EndAll() {
    std::vector<std::shared_ptr<TLiveThread>> threads;
    {
        std::lock_guard<std::mutex> guard(Registry().Lock);
        threads = Registry().Threads;
    }
    for (auto& thread : threads)
        thread->End();
    // Execute sees the end at its next pause or hand-over; one that looks at neither is
    // given a moment and then left to the end of the process.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (auto& thread : threads)
        thread->WaitFinished(deadline);
}
