// Holds new threads at their very beginning: while the gate is closed, threads that the class
// library creates through SystemHooks::CreateThread wait before running anything, so a test
// can act before a new thread has looked at anything, and let it go at a point of its choice.
//
//   testsupport::ThreadStartGate::Close();   // and SystemHooks::CreateThread = ...::Create
//   ... create the thread ...
//   testsupport::ThreadStartGate::Open();
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <mutex>

namespace testsupport {

class ThreadStartGate {
public:
    static void Close() {
        std::lock_guard<std::mutex> guard(Gate().Lock);
        Gate().IsOpen = false;
    }
    static void Open() {
        std::lock_guard<std::mutex> guard(Gate().Lock);
        Gate().IsOpen = true;
        Gate().Opened.notify_all();
    }
    // A pthread_create whose threads wait for the gate before they start.
    static int Create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                      void* argument) {
        auto* gated = new Start{start, argument};
        int result = pthread_create(
            thread, attributes,
            [](void* p) -> void* {
                Start run = *static_cast<Start*>(p);
                delete static_cast<Start*>(p);
                Wait();
                return run.Function(run.Argument);
            },
            gated);
        if (result != 0)
            delete gated;
        return result;
    }

private:
    struct State {
        std::mutex Lock;
        std::condition_variable Opened;
        bool IsOpen = true;
    };
    struct Start {
        void* (*Function)(void*);
        void* Argument;
    };
    static State& Gate() {
        static State gate;
        return gate;
    }
    static void Wait() {
        std::unique_lock<std::mutex> guard(Gate().Lock);
        Gate().Opened.wait(guard, [] { return Gate().IsOpen; });
    }
};

}  // namespace testsupport
