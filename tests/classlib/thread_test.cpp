// TThread: starting, stopping, Synchronize through the message loop, kept exceptions, and
// the end of the application with threads still pausing or waiting for the loop.
// These run real threads: every wait has a deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Classes.h"
#include "support/AppFixture.h"
#include "support/Deadline.h"

namespace {

using testsupport::WaitUntil;
using testsupport::Watchdog;

constexpr int Deadline = 5000;

// A thread whose body is given by the test; Synchronize is opened up for the test.
class TTestThread : public TThread {
public:
    explicit TTestThread(bool suspended, std::function<void(TTestThread&)> body = {})
        : TThread(suspended), body_(std::move(body)) {}
    using TThread::Synchronize;
    bool IsTerminated() const { return Terminated; }
    std::atomic<int> Runs{0};
    std::thread::id RanOn;

protected:
    void __fastcall Execute() override {
        RanOn = std::this_thread::get_id();
        ++Runs;
        if (body_)
            body_(*this);
    }

private:
    std::function<void(TTestThread&)> body_;
};

// What the pause asks for is replaced for the test; undone when the test ends.
struct PauseOverride {
    explicit PauseOverride(std::function<unsigned(unsigned)> length) {
        SystemHooks::PauseLength = std::move(length);
    }
    ~PauseOverride() { SystemHooks::PauseLength = nullptr; }
};

constexpr unsigned AnHour = 60 * 60 * 1000;

class ThreadTest : public AppFixture {
protected:
    bool PumpUntil(const std::function<bool()>& done) { return PumpMessagesUntil(done, Deadline); }
    void EndApplication() {
        delete Application;
        Application = nullptr;
    }
};

TEST_F(ThreadTest, ASuspendedThreadRunsOnlyAfterResumeAndOnlyOnce) {
    TTestThread thread(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(thread.Runs, 0) << "ran before Resume";
    EXPECT_FALSE(thread.Finished);
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }, Deadline));
    thread.Resume();  // on a thread that has run: nothing, no error
    thread.Resume();
    EXPECT_EQ(thread.Runs, 1);
    EXPECT_NE(thread.RanOn, std::this_thread::get_id());
    EXPECT_FALSE(thread.FreeOnTerminate);
}

TEST_F(ThreadTest, ResumeOnARunningThreadDoesNothing) {
    std::atomic<bool> release{false};
    TTestThread thread(
        true, [&](TTestThread&) { WaitUntil([&] { return release.load(); }, Deadline, 1); });
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&] { return thread.Runs == 1; }, Deadline));
    EXPECT_NO_THROW(thread.Resume());
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }, Deadline));
    EXPECT_EQ(thread.Runs, 1);
}

TEST_F(ThreadTest, TerminateBeforeTheFirstRunSkipsExecute) {
    TTestThread thread(true);
    thread.Terminate();
    EXPECT_TRUE(thread.IsTerminated());
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }, Deadline));
    EXPECT_EQ(thread.Runs, 0);
}

TEST_F(ThreadTest, CreatedRunningItStartsAtTheNextTurnOfTheLoopWithoutResume) {
    ShowBlackForm();
    TTestThread thread(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(thread.Runs, 0) << "ran before the loop turned";
    ASSERT_TRUE(PumpUntil([&] { return thread.Finished(); }));
    EXPECT_EQ(thread.Runs, 1);
}

TEST_F(ThreadTest, FreeOnTerminateFreesTheObjectOnItsOwnThread) {
    // Where it was freed and where it ran, kept before `gone` is set, which publishes them.
    struct TFreed : TTestThread {
        using TTestThread::TTestThread;
        ~TFreed() override {
            *FreedOn = std::this_thread::get_id();
            *RanOnCopy = RanOn;
            *Gone = true;
        }
        std::atomic<bool>* Gone = nullptr;
        std::thread::id* FreedOn = nullptr;
        std::thread::id* RanOnCopy = nullptr;
    };
    std::atomic<bool> gone{false};
    std::thread::id freedOn, ranOn;
    auto* thread = new TFreed(true);
    thread->Gone = &gone;
    thread->FreedOn = &freedOn;
    thread->RanOnCopy = &ranOn;
    thread->FreeOnTerminate = true;
    thread->Resume();
    ASSERT_TRUE(WaitUntil([&] { return gone.load(); }, Deadline));
    EXPECT_NE(ranOn, std::thread::id()) << "Execute did not run";
    EXPECT_EQ(freedOn, ranOn) << "freed on another thread than the one it ran on";
    EXPECT_NE(freedOn, std::this_thread::get_id());
}

TEST_F(ThreadTest, SynchronizeRunsOnTheUiThreadBetweenMessagesAndRaisesItsErrorInTheWorker) {
    TForm* form = ShowBlackForm();
    std::atomic<bool> inHandler{false};
    bool ranInsideAHandler = false;
    int calls = 0;
    std::thread::id callThread;
    form->OnMouseMove = [&](TObject*, TShiftState, int, int) {
        // A handler that keeps the loop busy while the worker asks for its call.
        inHandler = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        inHandler = false;
    };
    std::atomic<bool> sawEffect{false};
    std::string error;
    TTestThread thread(true, [&](TTestThread& self) {
        self.Synchronize([&] {
            ++calls;
            callThread = std::this_thread::get_id();
            ranInsideAHandler = inHandler;
        });
        sawEffect = calls == 1;  // the worker went on only after the call had run
        try {
            self.Synchronize([] { throw EReadError("broken"); });
        } catch (const EReadError& e) {
            error = e.Message;
        }
    });
    desktop.PostMouseMove(5, 5);
    desktop.PostMouseMove(6, 6);
    thread.Resume();
    ASSERT_TRUE(PumpUntil([&] { return thread.Finished(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callThread, std::this_thread::get_id());
    EXPECT_FALSE(ranInsideAHandler);
    EXPECT_TRUE(sawEffect);
    EXPECT_EQ(error, "broken");
    EXPECT_EQ(desktop.WindowsCreated(), 1) << "the call's error must not be shown";
}

TEST_F(ThreadTest, SynchronizeOnTheUiThreadRunsTheCallAtOnce) {
    TTestThread thread(true);
    bool ran = false;
    thread.Synchronize([&] { ran = true; });  // no message is handled meanwhile
    EXPECT_TRUE(ran);
    EXPECT_THROW(thread.Synchronize([] { throw EReadError("x"); }), EReadError);
}

TEST_F(ThreadTest, AnExceptionLeavingExecuteIsKeptAndNotReported) {
    ShowBlackForm();
    TTestThread thread(true, [](TTestThread&) { throw EReadError("lost"); });
    thread.Resume();
    ASSERT_TRUE(PumpUntil([&] { return thread.Finished(); }));
    ASSERT_TRUE(thread.GetFatalException());
    try {
        std::rethrow_exception(thread.GetFatalException());
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message, "lost");
    }
    EXPECT_EQ(desktop.WindowsCreated(), 1) << "no error box";
}

TEST_F(ThreadTest, CreationFailureRaisesTheThreadCreationErrorWithTheSystemText) {
    auto real = SystemHooks::CreateThread;
    SystemHooks::CreateThread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
        return EAGAIN;
    };
    try {
        TTestThread thread(true);
        ADD_FAILURE() << "no error raised";
    } catch (const EThread& e) {
        EXPECT_EQ(e.Message, "Thread creation error: Resource temporarily unavailable");
    }
    SystemHooks::CreateThread = real;
}

TEST_F(ThreadTest, TerminateDoesNotCutThePauseShort) {
    PauseOverride pause([](unsigned) { return AnHour; });
    std::atomic<bool> paused{false}, woke{false};
    TTestThread thread(true, [&](TTestThread&) {
        paused = true;
        Sleep(3000);
        woke = true;
    });
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&] { return paused.load(); }, Deadline));
    thread.Terminate();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(woke) << "Terminate woke the pause";
    // Freeing the object is what ends it early.
}

// The application ends with a worker in one of the places it waits. The end must neither
// hang nor run the call that was asked for.
struct EndCase {
    const char* Name;
    bool InPause;  // else: waiting for the loop to run its call
};

void PrintTo(const EndCase& place, std::ostream* os) {
    *os << place.Name;
}

class ApplicationEndTest : public ThreadTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ApplicationEndTest, EndsTheWorkerWithoutWaitingAndRunsNoQueuedCall) {
    PauseOverride pause([](unsigned) { return AnHour; });
    ShowBlackForm();
    std::atomic<int> calls{0};
    std::atomic<bool> asked{false};
    std::string error;
    auto* thread = new TTestThread(true, [&](TTestThread& self) {
        try {
            if (GetParam().InPause) {
                self.Synchronize([&] { ++calls; });
                Sleep(3000);
            }
            asked = true;
            self.Synchronize([&] { ++calls; });
        } catch (const EThread& e) {
            error = e.Message;
            throw;
        }
    });
    thread->Resume();
    int callsBefore = GetParam().InPause ? 1 : 0;
    if (GetParam().InPause) {
        ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
    } else {
        // The loop must not turn while the worker asks, or it would run the call.
        ASSERT_TRUE(WaitUntil([&] { return asked.load(); }, Deadline));
    }
    {
        Watchdog hang(20000);  // aborts the run if the end waits for the pause or the loop
        EndApplication();
    }
    EXPECT_TRUE(thread->Finished) << "the end did not wait for the worker";
    EXPECT_EQ(calls, callsBefore) << "a call ran after the loop had ended";
    EXPECT_EQ(error, "Thread synchronization abandoned");
    delete thread;
}

INSTANTIATE_TEST_SUITE_P(Places, ApplicationEndTest,
                         ::testing::Values(EndCase{"InItsPause", true},
                                           EndCase{"WaitingForTheLoop", false}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(ThreadTest, FreeingAThreadWaitingForTheLoopNeitherHangsNorRunsTheCallLater) {
    ShowBlackForm();
    std::atomic<bool> asked{false};
    int calls = 0;
    auto* thread = new TTestThread(true, [&](TTestThread& self) {
        asked = true;
        self.Synchronize([&] { ++calls; });
    });
    thread->Resume();
    ASSERT_TRUE(WaitUntil([&] { return asked.load(); }, Deadline));
    {
        Watchdog hang(20000);
        delete thread;
    }
    Application->ProcessMessages();  // the abandoned call is still queued
    EXPECT_EQ(calls, 0);
}

}  // namespace
