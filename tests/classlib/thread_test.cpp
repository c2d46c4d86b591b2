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
#include "support/ThreadStartGate.h"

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

using SystemHooks::TThreadWait;

// Counts the places where threads have found they must block, as the thread unit reports
// them: a report means the thread has looked at its state and is waiting, so what it would
// have done instead has certainly not happened. Undone when the test ends.
class WaitCounts {
public:
    WaitCounts() {
        SystemHooks::ThreadWaits = [this](TThreadWait place) { ++counts_[Index(place)]; };
    }
    ~WaitCounts() { SystemHooks::ThreadWaits = nullptr; }
    WaitCounts(const WaitCounts&) = delete;
    WaitCounts& operator=(const WaitCounts&) = delete;
    int operator[](TThreadWait place) const { return counts_[Index(place)]; }

private:
    static size_t Index(TThreadWait place) { return static_cast<size_t>(place); }
    std::atomic<int> counts_[3] = {};
};

// System threads created meanwhile wait at their very beginning until the gate opens, so a
// test can act before a new thread has looked at anything.
class StartGate {
public:
    StartGate() {
        testsupport::ThreadStartGate::Close();
        SystemHooks::CreateThread = testsupport::ThreadStartGate::Create;
    }
    ~StartGate() {
        testsupport::ThreadStartGate::Open();
        SystemHooks::CreateThread = pthread_create;
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;
    void Open() { testsupport::ThreadStartGate::Open(); }
};

class ThreadTest : public AppFixture {
protected:
    bool PumpUntil(const std::function<bool()>& done) { return PumpMessagesUntil(done, Deadline); }
    bool WaitFor(const std::function<bool()>& done) { return WaitUntil(done, Deadline, 1); }
    void EndApplication() {
        delete Application;
        Application = nullptr;
    }

    // Outlives every thread of the test: the application's end, which ends them, comes
    // in TearDown, before the members go.
    WaitCounts waits;
};

TEST_F(ThreadTest, ASuspendedThreadRunsOnlyAfterResumeAndOnlyOnce) {
    TTestThread thread(true);
    // Either it waits at its start, or it has gone past it into Execute.
    ASSERT_TRUE(WaitFor([&] { return waits[TThreadWait::Start] > 0 || thread.Runs > 0; }));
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
    StartGate gate;
    TTestThread thread(false);
    // Whatever the creation did to start it is done before the thread looks at its state.
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return waits[TThreadWait::Start] > 0 || thread.Runs > 0; }));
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
    bool ranInsideAHandler = false, askedDuringTheHandlers = true;
    int calls = 0, moves = 0;
    std::thread::id callThread;
    form->OnMouseMove = [&](TObject*, TShiftState, int, int) {
        // Each handler keeps the loop busy until the worker waits for its next call.
        inHandler = true;
        int asked = ++moves;
        askedDuringTheHandlers = askedDuringTheHandlers &&
                                 WaitFor([&] { return waits[TThreadWait::HandOver] >= asked; });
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
            self.Synchronize([&] {
                ranInsideAHandler = ranInsideAHandler || inHandler;
                throw EReadError("broken");
            });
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
    EXPECT_TRUE(askedDuringTheHandlers);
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

// Terminate while the thread pauses, or before its pause begins: the pause goes on.
struct TerminateCase {
    const char* Name;
    bool FromTheThread;  // Terminate called by Execute itself just before it pauses
};

void PrintTo(const TerminateCase& terminate, std::ostream* os) {
    *os << terminate.Name;
}

class TerminateTest : public ThreadTest, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(TerminateTest, DoesNotCutThePauseShort) {
    PauseOverride pause([](unsigned) { return AnHour; });
    std::atomic<bool> woke{false};
    const bool fromTheThread = GetParam().FromTheThread;
    TTestThread thread(true, [&](TTestThread& self) {
        if (fromTheThread)
            self.Terminate();
        Sleep(3000);
        woke = true;
    });
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return waits[TThreadWait::Pause] > 0 || woke; }));
    int looks = 1;
    if (!fromTheThread) {
        thread.Terminate();
        // Resume on a started thread changes nothing, but wakes the pause to look at its
        // state again: had Terminate ended the pause, it would end now.
        thread.Resume();
        looks = 2;
        ASSERT_TRUE(WaitFor([&] { return waits[TThreadWait::Pause] >= looks || woke; }));
    }
    EXPECT_FALSE(woke) << "Terminate ended the pause";
    EXPECT_EQ(waits[TThreadWait::Pause], looks);
    EXPECT_TRUE(thread.IsTerminated());
    // Freeing the object is what ends it early.
}

INSTANTIATE_TEST_SUITE_P(Moments, TerminateTest,
                         ::testing::Values(TerminateCase{"DuringThePause", false},
                                           TerminateCase{"JustBeforeThePause", true}),
                         [](const auto& info) { return info.param.Name; });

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
    std::string error;
    auto* thread = new TTestThread(true, [&](TTestThread& self) {
        try {
            if (GetParam().InPause) {
                self.Synchronize([&] { ++calls; });
                Sleep(3000);
            }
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
        ASSERT_TRUE(WaitFor([&] { return waits[TThreadWait::Pause] > 0; }));
    } else {
        // The loop must not turn while the worker asks, or it would run the call.
        ASSERT_TRUE(WaitFor([&] { return waits[TThreadWait::HandOver] > 0; }));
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
    int calls = 0;
    auto* thread =
        new TTestThread(true, [&](TTestThread& self) { self.Synchronize([&] { ++calls; }); });
    thread->Resume();
    // The call is queued and the worker waits for it.
    ASSERT_TRUE(WaitFor([&] { return waits[TThreadWait::HandOver] > 0; }));
    {
        Watchdog hang(20000);
        delete thread;
    }
    Application->ProcessMessages();  // the abandoned call is still queued
    EXPECT_EQ(calls, 0);
}

}  // namespace
