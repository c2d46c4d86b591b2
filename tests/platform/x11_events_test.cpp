// The X11 port's event wait: a window manager's close requests, wake-ups from other
// threads, time-outs, events it has no use for, and the signals that end a session.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "ProcessDeadline.h"
#include "X11Session.h"

namespace platformtest {
namespace {

// Sends a client message the platform has no use for: another message type, or a protocol
// of WM_PROTOCOLS it does not take part in.
void SendUnknownMessage(XClient& x, XId window, bool asProtocol) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.InternAtom(asProtocol ? "WM_PROTOCOLS" : "_TEST_NOTHING");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(x.InternAtom("WM_TAKE_FOCUS"));
    XSendEvent(x.Raw(), window, False, NoEventMask, &event);
    x.Sync();
}

TEST(X11PlatformEvents, DeleteWindowMessageIsACloseRequestForThatWindowOnly) {
    Session s(640, 480);
    auto saver = s.Platform().CreateWindow(FullScreenOptions("saver"));
    XWindowInfo saverInfo = ShowAndWait(s, *saver, "saver");
    auto other = s.Platform().CreateWindow(PlainOptions("other", Bounds(0, 0, 100, 100)));
    XWindowInfo otherInfo = ShowAndWait(s, *other, "other");

    for (auto [id, target] :
         {std::pair{saverInfo.Id, saver.get()}, std::pair{otherInfo.Id, other.get()}}) {
        s.x.SendDeleteWindow(id);
        auto close = NextEvent(s.Platform(), [](const Event& e) {
            return e.Type == EventType::CloseRequest || e.Type == EventType::Quit;
        });
        ASSERT_TRUE(close);
        EXPECT_EQ(close->Type, EventType::CloseRequest);
        EXPECT_EQ(close->Target, target);
    }
    // Closing is the program's decision: both windows are still there.
    EXPECT_TRUE(s.x.FindTopLevel("saver"));
    EXPECT_TRUE(s.x.FindTopLevel("other"));

    // The last window closing does not end the session either.
    other.reset();
    s.x.SendDeleteWindow(saverInfo.Id);
    bool sawClose = false;
    for (const Event& e : Drain(s.Platform(), 300)) {
        EXPECT_NE(e.Type, EventType::Quit);
        sawClose = sawClose || e.Type == EventType::CloseRequest;
    }
    EXPECT_TRUE(sawClose);
}

TEST(X11PlatformEvents, WakeFromAnotherThreadEndsAnUnlimitedWait) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.Platform().Wake();
    });
    // Should Wake fail, a SIGTERM unblocks the wait (as Quit) and the test fails instead of
    // hanging.
    Watchdog watchdog(DeadlineMs, [] { kill(getpid(), SIGTERM); });
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, -1));
    waker.join();
    EXPECT_EQ(event.Type, EventType::Wake);
    EXPECT_EQ(event.Target, nullptr);
}

TEST(X11PlatformEvents, ManyWakesCoalesceIntoOneEvent) {
    Session s(320, 240);
    std::thread waker([&] {
        for (int i = 0; i < 100000; ++i)
            s.Platform().Wake();
    });
    waker.join();
    int wakes = 0;
    for (const Event& e : Drain(s.Platform(), 100))
        wakes += e.Type == EventType::Wake;
    EXPECT_EQ(wakes, 1);
    // And a wake after the last one was taken is delivered again.
    s.Platform().Wake();
    EXPECT_TRUE(NextEvent(s.Platform(), [](const Event& e) { return e.Type == EventType::Wake; }));
}

TEST(X11PlatformEvents, TimeoutWithoutEventsReturnsFalseAfterTheFullTime) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    XWindowInfo info = ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);

    struct Case {
        int TimeoutMs;
        int UnknownEvents;  // events of kinds the platform does not pass on, sent before
    };
    for (Case c : {Case{0, 0}, Case{150, 0}, Case{150, 20}}) {
        SCOPED_TRACE("timeout " + std::to_string(c.TimeoutMs) + ", unknown events " +
                     std::to_string(c.UnknownEvents));
        for (int i = 0; i < c.UnknownEvents; ++i)
            SendUnknownMessage(s.x, info.Id, i % 2 == 0);
        const uint64_t start = s.Platform().NowMs();
        Event event;
        EXPECT_FALSE(s.Platform().WaitEvent(event, c.TimeoutMs))
            << "event of type " << static_cast<int>(event.Type);
        // Skipped events do not cut the wait short.
        EXPECT_GE(s.Platform().NowMs() - start, static_cast<uint64_t>(c.TimeoutMs));
    }
}

TEST(X11PlatformEvents, UnknownEventsAreSkippedBeforeAKnownOne) {
    Session s(320, 240);
    auto window = s.Platform().CreateWindow(FullScreenOptions("saver"));
    XWindowInfo info = ShowAndWait(s, *window, "saver");
    Drain(s.Platform(), 100);
    for (int i = 0; i < 6; ++i)
        SendUnknownMessage(s.x, info.Id, i % 2 == 0);
    s.x.SendDeleteWindow(info.Id);
    Event event;
    ASSERT_TRUE(s.Platform().WaitEvent(event, DeadlineMs));
    EXPECT_EQ(event.Type, EventType::CloseRequest);
}

// A quit signal also starts the deadline that ends the process with status 0 soon after,
// whatever the loop does: each case runs in a child process of its own. The cases that watch
// the loop hold the deadline back (its timer's signal blocked) until the child has told what
// the loop took, so that a loaded machine cannot end it first; the last lets it run.
class QuitSignal : public ::testing::TestWithParam<int> {};

void HoldTheDeadlineBack() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, platform::ProcessDeadline::TimerSignal());
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

// The saver's window shown on a server of the child's own, the loop quiet.
struct ShownSaver {
    ShownSaver() : window(s.Platform().CreateWindow(FullScreenOptions("saver"))) {
        ShowAndWait(s, *window, "saver");
        Drain(s.Platform(), 100);
    }

    Session s{320, 240};
    std::unique_ptr<platform::Window> window;
};

// What the child's loop took, for the parent to read; the child ends here.
[[noreturn]] void Tell(bool tookQuit) {
    std::fprintf(stderr, tookQuit ? "took Quit\n" : "no Quit\n");
    std::fflush(stderr);
    std::_Exit(0);
}

TEST_P(QuitSignal, BecomesQuit) {
    EXPECT_EXIT(
        {
            HoldTheDeadlineBack();
            ShownSaver saver;
            raise(GetParam());
            auto quit = NextEvent(saver.s.Platform(),
                                  [](const Event& e) { return e.Type == EventType::Quit; });
            Tell(quit && quit->Target == nullptr);
        },
        ::testing::ExitedWithCode(0), "took Quit");
}

TEST_P(QuitSignal, EndsAnUnlimitedWait) {
    const int sig = GetParam();
    EXPECT_EXIT(
        {
            HoldTheDeadlineBack();
            ShownSaver saver;
            platform::Platform& port = saver.s.Platform();
            // The signal is sent to the process from a thread that blocks it, so it lands on
            // the thread waiting for events, as a session's signal would on a one-thread
            // program.
            std::thread sender([sig] {
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, sig);
                pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                kill(getpid(), sig);
            });
            // Should the signal not wake the wait, a wake-up does, and the case fails.
            Watchdog watchdog(DeadlineMs, [&] { port.Wake(); });
            Event event;
            const bool taken = port.WaitEvent(event, -1);
            sender.join();
            Tell(taken && event.Type == EventType::Quit);
        },
        ::testing::ExitedWithCode(0), "took Quit");
}

// A program that does not answer, its loop busy elsewhere, still ends soon after the signal,
// with the status of a program that ended as it was asked to.
TEST_P(QuitSignal, EndsAProgramWhoseLoopDoesNotAnswer) {
    EXPECT_EXIT(
        {
            ShownSaver saver;
            raise(GetParam());
            // Far longer than the deadline: a child still here afterwards was not ended.
            std::this_thread::sleep_for(std::chrono::milliseconds(DeadlineMs));
            std::fprintf(stderr, "still running\n");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGTERM  ? "SIGTERM"
                                    : info.param == SIGINT ? "SIGINT"
                                                           : "SIGHUP";
                         });

TEST(X11PlatformEvents, ClockIsMonotonicMilliseconds) {
    Session s(320, 240);
    const uint64_t first = s.Platform().NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t second = s.Platform().NowMs();
    EXPECT_GE(second, first + 25);
}

}  // namespace
}  // namespace platformtest
