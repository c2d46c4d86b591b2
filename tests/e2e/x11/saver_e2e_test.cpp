// The real executable on a private Xvfb, driven through the X server.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "Deadline.h"
#include "ErrorBoxDesign.h"
#include "ExpectedPixels.h"
#include "MessagePace.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "Subprocess.h"
#include "TempFile.h"
#include "WindowManager.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1024, Height = 768;
using e2e::Silver;
constexpr uint32_t CrossOnBlack = 0xAF44F0, Lime = 0x00FF00;
constexpr e2e::Area StatusLine = e2e::StatusLineOn1024x768;

class SaverE2ETest : public ::testing::Test {
protected:
    SaverE2ETest() : xvfb(Width, Height), x(xvfb.Display()) {}

    std::unique_ptr<SaverProcess> Start(std::vector<std::string> arguments = {}) {
        return std::make_unique<SaverProcess>(
            SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display(), std::move(arguments)));
    }

    // The saver with the fault its environment names (see ErrorBoxSaver.cpp).
    std::unique_ptr<SaverProcess> StartWithFault(const std::map<std::string, std::string>& fault) {
        SaverProcess::Options options =
            SaverProcess::OnDisplay(SAVER_ERRORBOX_EXECUTABLE, xvfb.Display());
        options.SetEnv.insert(fault.begin(), fault.end());
        return std::make_unique<SaverProcess>(options);
    }

    // The error box that is up now, other than `previous`: a viewable top-level window of the
    // program's title smaller than the screen.
    std::optional<testsupport::XWindowInfo> WaitForBox(testsupport::XId previous = 0) {
        std::optional<testsupport::XWindowInfo> box;
        WaitUntil(
            [&] {
                for (const auto& w : x.TopLevelWindows())
                    if (w.Viewable && w.Name == "TavroSaver01" && w.Width < Width &&
                        w.Id != previous) {
                        box = w;
                        return true;
                    }
                return false;
            },
            15000);
        return box;
    }

    // Presses and releases the left button on the box's OK button.
    void PressOk(const testsupport::XWindowInfo& box) {
        x.ClickAt(box.X + box.Width / 2, box.Y + box.Height - 12 - 23 / 2);
    }

    // Waits until a saver window is up and its status line has been painted.
    bool WaitForSaver(size_t windows = 1) {
        return WaitUntil(
            [&] {
                size_t found = 0;
                for (const auto& w : x.TopLevelWindows())
                    found += w.Viewable && w.Name == "TavroSaver01";
                return found >= windows && e2e::SilverIn(e2e::ShownOn(x), StatusLine) > 100;
            },
            15000);
    }

    testsupport::Xvfb xvfb;
    testsupport::XClient x;
};

struct CommandLine {
    const char* Name;
    std::vector<std::string> Arguments;
};

void PrintTo(const CommandLine& line, std::ostream* os) {
    *os << line.Name << " " << ::testing::PrintToString(line.Arguments);
}

class CommandLineTest : public SaverE2ETest, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(CommandLineTest, CoversTheScreenWhateverTheCommandLineAndEndsOnAPress) {
    auto saver = Start(GetParam().Arguments);
    ASSERT_TRUE(WaitForSaver());
    auto window = x.FindTopLevel("TavroSaver01");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->X, 0);
    EXPECT_EQ(window->Y, 0);
    EXPECT_EQ(window->Width, Width);
    EXPECT_EQ(window->Height, Height);
    EXPECT_EQ(x.GetPixel(x.Root(), 900, 300), 0u);  // black
    x.ClickAt(500, 300);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest,
                         ::testing::Values(CommandLine{"None", {}}, CommandLine{"Saver", {"/s"}},
                                           CommandLine{"Preview", {"/p", "1234"}},
                                           CommandLine{"Configure", {"/c"}},
                                           CommandLine{"Root", {"-root"}},
                                           CommandLine{"Junk", {"junk", "--x=\xE2\x9C\x93"}}),
                         [](const auto& info) { return info.param.Name; });

// What the saver has not drawn on shows black from the first frame on, never what was on
// the screen before it.
TEST_F(SaverE2ETest, ItHidesALitDesktopBehindBlack) {
    constexpr uint32_t Desktop = 0x123456;  // in no picture, text or line of the saver
    x.PaintDesktop(Desktop);
    ASSERT_EQ(x.GetPixel(x.Root(), 900, 300), Desktop);
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    testsupport::XPixels screen = x.GetScreen();
    int shown = 0;
    for (uint32_t pixel : screen.Pixels)
        shown += pixel == Desktop;
    EXPECT_EQ(shown, 0) << "pixels of the desktop still on the screen";
    EXPECT_EQ(screen.At(900, 300), 0u);
    x.ClickAt(500, 300);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// On a desktop the window manager frames the window: it still covers the screen, in the
// full-screen state, shows its pictures and ends on a press.
TEST_F(SaverE2ETest, UnderAWindowManagerItCoversTheScreenAndEndsOnAPress) {
    testsupport::WindowManager manager(xvfb.Display());
    auto saver = Start();
    auto window = x.WaitForWindow("TavroSaver01", 15000);
    ASSERT_TRUE(window) << "no window";
    // The middle of each picture frame (as laid out on a 1024 x 768 screen) lit.
    const std::pair<int, int> frames[] = {{130, 115}, {381, 307}, {130, 500}};
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (auto [px, py] : frames)
                if (x.GetPixel(x.Root(), px, py) == 0)
                    return false;
            return true;
        },
        15000))
        << "the pictures did not show";
    window = x.Describe(window->Id);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->X, 0);
    EXPECT_EQ(window->Y, 0);
    EXPECT_EQ(window->Width, Width);
    EXPECT_EQ(window->Height, Height);
    auto state = x.AtomListProperty(window->Id, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_FULLSCREEN"), state.end());
    x.ClickAt(500, 300);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

TEST_F(SaverE2ETest, APressOnTheStatusLineDoesNothingAndOtherButtonsEndIt) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    x.ClickAt(500, 755);
    x.TapKey(0xff1b);  // Escape
    // The saver takes its input in turn: once the readout shows a move made after the press
    // and the key, they have been handled, and the window is still there to show it.
    x.MovePointer(900, 650);
    EXPECT_TRUE(e2e::Shows(x, StatusLine, e2e::DesignedReadout({900, 650}, Height)))
        << "no readout of a move after the press; the saver "
        << (saver->Running() ? "runs" : "has ended");
    EXPECT_TRUE(saver->Running()) << "ended by a press on the status line or a key";
    x.ClickAt(20, 20, 3);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// The points checked lie right of the picture frames and clear of the message's column. The
// readouts are as designed, the frames as the program shows them in memory.
TEST_F(SaverE2ETest, APointerMoveDrawsTheCrosshairAndTheReadout) {
    const auto inMemory = e2e::HeadlessScreens(Width, Height, {{900, 650}});
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    const e2e::ScreenReader read = e2e::ShownOn(x);
    auto statusLine = [&] { return read(StatusLine); };
    std::vector<uint32_t> designed = statusLine();
    auto crossAt = [&](int px, int py) {
        return x.GetPixel(x.Root(), px, 100) == CrossOnBlack &&
               x.GetPixel(x.Root(), px, 700) == CrossOnBlack &&
               x.GetPixel(x.Root(), 960, py) == CrossOnBlack &&
               x.GetPixel(x.Root(), 20, py) == CrossOnBlack &&
               x.GetPixel(x.Root(), px, py) == 0;  // the crossing keeps its color
    };
    x.MovePointer(900, 650);
    EXPECT_TRUE(WaitUntil([&] { return crossAt(900, 650); }, 5000));
    std::vector<uint32_t> first;
    EXPECT_TRUE(WaitUntil(
        [&] {
            first = statusLine();
            return first != designed;
        },
        5000))
        << "the status line still shows its designed caption";
    EXPECT_GT(e2e::Count(first, Silver), 100);
    EXPECT_TRUE(e2e::Shows(x, StatusLine, e2e::DesignedReadout({900, 650}, Height)));
    EXPECT_TRUE(e2e::FramesShowAsInMemory(x, inMemory[1], Width));

    // A second move erases the first lines and writes other numbers.
    x.MovePointer(850, 600);
    EXPECT_TRUE(WaitUntil([&] { return crossAt(850, 600); }, 5000));
    EXPECT_EQ(x.GetPixel(x.Root(), 900, 100), 0u);
    EXPECT_EQ(x.GetPixel(x.Root(), 960, 650), 0u);
    EXPECT_TRUE(WaitUntil([&] { return statusLine() != first; }, 5000));
    EXPECT_TRUE(e2e::Shows(x, StatusLine, e2e::DesignedReadout({850, 600}, Height)));
    x.ClickButton(2);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

TEST_F(SaverE2ETest, ACloseRequestAndSigtermEndItLikeAPress) {
    auto first = Start();
    ASSERT_TRUE(WaitForSaver());
    auto window = x.FindTopLevel("TavroSaver01");
    ASSERT_TRUE(window);
    x.SendDeleteWindow(window->Id);
    EXPECT_EQ(testsupport::SaverExitCode(*first), 0);

    auto second = Start();
    ASSERT_TRUE(WaitForSaver());
    second->Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(*second), 0);
}

TEST_F(SaverE2ETest, ASecondCopyOpensItsOwnWindow) {
    auto first = Start();
    ASSERT_TRUE(WaitForSaver(1));
    auto second = Start();
    ASSERT_TRUE(WaitForSaver(2));
    x.ClickAt(600, 200);  // the top window, the second copy, ends
    x.Sync();
    ASSERT_TRUE(WaitUntil([&] { return !first->Running() || !second->Running(); }, 10000));
    // Whichever ended, the other still runs and ends on the next press.
    x.ClickButton(1);
    EXPECT_EQ(testsupport::SaverExitCode(*first), 0);
    EXPECT_EQ(testsupport::SaverExitCode(*second), 0);
}

// Which frames show something other than black in their own areas, from one image of all
// three.
std::array<bool, 3> FramesShowing(testsupport::XClient& x) {
    constexpr int Left = 10, Top = 40;
    testsupport::XPixels pixels = x.GetImage(x.Root(), Left, Top, 490, 540);
    std::array<bool, 3> showing{};
    for (int i = 0; i < 3; ++i) {
        const e2e::Area& a = e2e::FrameAreas[i];
        int lit = 0;
        for (int py = a.Y; py < a.Y + a.Height; ++py)
            for (int px = a.X; px < a.X + a.Width; ++px)
                lit += pixels.At(px - Left, py - Top) != 0;
        showing[i] = lit > a.Width * a.Height / 10;
    }
    return showing;
}

// The threads of a process other than its first, by id.
std::vector<pid_t> OtherThreads(pid_t pid) {
    std::vector<pid_t> threads;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!dir)
        return threads;
    while (dirent* entry = readdir(dir)) {
        pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid > 0 && tid != pid)
            threads.push_back(tid);
    }
    closedir(dir);
    return threads;
}

// Whether a thread is blocked in a wait with a time limit, a futex wait given a timeout
// (/proc's syscall file: the number, then the arguments; the fourth is the timeout): the
// worker's pause, the one wait of the program with a limit off the UI thread.
bool InTimedWait(pid_t pid, pid_t tid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                       "/syscall");
    long number = -1;
    std::string address, operation, value, timeout;
    return file >> number >> address >> operation >> value >> timeout && number == SYS_futex &&
           timeout != "0x0";
}

TEST_F(SaverE2ETest, APressDuringTheWorkersPauseEndsTheProgramAtOnce) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    // The first picture step comes at once; the worker then pauses for three seconds.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (pid_t tid : OtherThreads(saver->Pid()))
                if (InTimedWait(saver->Pid(), tid))
                    return true;
            return false;
        },
        10000, 1))
        << "the worker never began its pause";
    x.ClickAt(700, 650);
    x.Sync();
    // Waiting for the pause would take well over two seconds more.
    auto status = saver->Wait(2000);
    ASSERT_TRUE(status) << "the program waited for the worker's pause";
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 0);
}

TEST_F(SaverE2ETest, TheHiddenFrameFollowsTheCycleAtAboutThreeSecondSteps) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    auto start = std::chrono::steady_clock::now();
    x.MovePointer(900, 700);  // the crosshair clear of the frames
    // The status line WaitForSaver saw may have come before the frames of the same present.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return FramesShowing(x) == std::array<bool, 3>{true, true, true};
        },
        5000))
        << "the frames do not show their pictures";
    // Record which frame is hidden each time that changes, for about one cycle and a step.
    struct Change {
        int Hidden;  // 0: none; else the frame's number
        double At;   // seconds since the window came up
    };
    std::vector<Change> changes;
    int hidden = -1, seen = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(17500)) {
        std::array<bool, 3> showing = FramesShowing(x);
        int now = 0, count = 0;
        for (int i = 0; i < 3; ++i)
            if (!showing[i]) {
                now = i + 1;
                ++count;
            }
        if (count > 1)
            now = -2;  // more than one hidden: wrong, unless a sample straddles a step
        // A state counts once two samples in a row agree: a sample may straddle a step.
        bool settled = now == seen;
        seen = now;
        ASSERT_FALSE(settled && now == -2) << "more than one frame hidden";
        if (settled && now != hidden) {
            double at =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            changes.push_back({now, at});
            hidden = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    x.ClickButton(1);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);

    // From the start: all shown for two steps, then Image2, Image3, Image1 hidden in turn,
    // then all shown again.
    std::vector<int> order;
    for (const Change& c : changes)
        order.push_back(c.Hidden);
    ASSERT_EQ(order, (std::vector<int>{0, 2, 3, 1, 0}));
    // About three seconds apart (the margins cover the sampling): the first hidden frame
    // two steps after the first one, which came when the window did.
    EXPECT_GT(changes[1].At, 4.5);
    EXPECT_LT(changes[1].At, 8.0);
    for (size_t i = 2; i < changes.size(); ++i) {
        double gap = changes[i].At - changes[i - 1].At;
        EXPECT_GT(gap, 2.5) << "step " << i;
        EXPECT_LT(gap, 4.5) << "step " << i;
    }
}

// The message rises from below the status line, 3 pixels every 200 ms, in lime from x 550.
TEST_F(SaverE2ETest, TheMessageRisesThreePixelsEveryTwoHundredMilliseconds) {
    auto saver = Start();
    ASSERT_TRUE(WaitForSaver());
    x.MovePointer(1000, 100);  // the crosshair clear of the message's columns
    // Lime left of x 550, where the message never is.
    auto limeBeside = [&] {
        const std::vector<uint32_t> left = x.GetImage(x.Root(), 520, 0, 30, 743).Pixels;
        return std::count(left.begin(), left.end(), Lime);
    };
    ASSERT_TRUE(WaitUntil([&] { return testsupport::MessageTop(x, 520, 480, 743) >= 0; }, 10000))
        << "the message never came up from behind the status line";
    EXPECT_EQ(limeBeside(), 0);
    EXPECT_TRUE(testsupport::RisesThreePixelsEveryTwoHundredMs(x, 520, 480, 743));
    EXPECT_EQ(limeBeside(), 0);
    x.ClickButton(1);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// A picture record that cannot be read leaves no window to make: the error box comes up
// alone, laid out as designed, and OK on it ends the program.
TEST_F(SaverE2ETest, OkOnTheErrorBoxOfABrokenPictureEndsTheProgram) {
    auto saver = StartWithFault({{"SAVER_TEST_PICTURE", "broken"}});
    auto box = WaitForBox();
    ASSERT_TRUE(box) << "no error box";
    for (const auto& w : x.TopLevelWindows())
        EXPECT_FALSE(w.Viewable && w.Id != box->Id) << "a window besides the box: " << w.Name;
    ::testing::AssertionResult designed = ::testing::AssertionFailure();
    WaitUntil(
        [&] {
            designed = testsupport::LooksLikeTheDesignedErrorBox(
                x.GetImage(box->Id, 0, 0, box->Width, box->Height).Pixels, box->Width);
            return static_cast<bool>(designed);
        },
        10000);
    EXPECT_TRUE(designed);
    PressOk(*box);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

// The process tracing a thread, 0 if none.
pid_t TracerOf(pid_t pid, pid_t tid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                         "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return static_cast<pid_t>(std::atoi(line.c_str() + 10));
    return 0;
}

// Whether a thread is inside the given system call (blocked or stopped in it).
bool InSystemCall(pid_t pid, pid_t tid, long number) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                       "/syscall");
    long current = -1;
    return file >> current && current == number;
}

// While a box is up the worker's hand-overs keep waking the loop from the worker's thread.
// Closing the box must never collide with such a wake-up: many quick presses on OK while the
// worker wakes the loop every few milliseconds. The collision is rare on an idle machine;
// the second case makes it certain: strace holds each of the worker's writes (its wake-ups)
// back for a while, as a busy machine does when it takes the worker off the processor, and
// every press comes while one is held back.
struct WakeCase {
    const char* Name;
    int Boxes;
    int PauseMs;
    bool HoldBackTheWorkersWrites;
};

class ErrorBoxWakeTest : public SaverE2ETest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(ErrorBoxWakeTest, OkOnErrorBoxesWhileTheWorkerWakesTheLoopEndsCleanly) {
    const WakeCase c = GetParam();
    auto saver = StartWithFault({{"SAVER_TEST_BOXES", std::to_string(c.Boxes)},
                                 {"SAVER_TEST_PAUSE_MS", std::to_string(c.PauseMs)}});
    testsupport::XId previous = 0;
    auto box = WaitForBox(previous);
    ASSERT_TRUE(box) << "no error box";

    std::unique_ptr<Subprocess> strace;
    pid_t worker = 0;
    if (c.HoldBackTheWorkersWrites) {
        // The worker has made its first step (the boxes come after it): it is the one thread
        // besides the UI thread.
        std::vector<pid_t> threads = OtherThreads(saver->Pid());
        ASSERT_EQ(threads.size(), 1u) << "cannot tell the worker's thread";
        worker = threads[0];
        Subprocess::Options options;
        options.Argv = {"strace", "-qq",
                        "-p",     std::to_string(worker),
                        "-e",     "trace=write,writev",
                        "-e",     "inject=write,writev:delay_enter=100ms",
                        "-o",     "/dev/null"};
        strace = std::make_unique<Subprocess>(options);
        ASSERT_TRUE(
            WaitUntil([&] { return TracerOf(saver->Pid(), worker) == strace->Pid(); }, 10000))
            << "strace did not attach to the worker";
    }

    for (int i = 0; i < c.Boxes; ++i) {
        if (i > 0)
            box = WaitForBox(previous);
        ASSERT_TRUE(box) << "box " << i + 1 << " never came up; the saver "
                         << (saver->Running() ? "runs" : "has ended");
        // The press while the worker is in the middle of waking the loop.
        if (worker) {
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return InSystemCall(saver->Pid(), worker, SYS_write) ||
                           InSystemCall(saver->Pid(), worker, SYS_writev);
                },
                10000, 1))
                << "the worker no longer wakes the loop; the saver "
                << (saver->Running() ? "runs" : "has ended");
        }
        PressOk(*box);
        previous = box->Id;
    }
    ASSERT_TRUE(WaitUntil([&] { return !x.Describe(previous); }, 10000));
    // The tracer goes before the end: the leak checker at exit cannot stop a traced thread.
    if (strace)
        strace->Stop();
    x.ClickAt(900, 100);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(Wakes, ErrorBoxWakeTest,
                         ::testing::Values(WakeCase{"AsItRuns", 40, 2, false},
                                           WakeCase{"WorkersWritesHeldBack", 20, 30, true}),
                         [](const ::testing::TestParamInfo<WakeCase>& info) {
                             return info.param.Name;
                         });

// ---------------------------------------------------------------------------------------
// Without a display

struct NoDisplayCase {
    const char* Name;
    std::optional<std::string> Display;  // nullopt: unset; "dead": a display nobody serves
    std::optional<std::string> Wayland;  // WAYLAND_DISPLAY; nullopt: unset
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.Name;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

// As a user meets it: no window that nobody can see, no run without end, but exit status 1
// and a message that names the display it tried, or says that none was named.
TEST_P(NoDisplayTest, SaysSoAndEndsWithStatusOne) {
    const NoDisplayCase c = GetParam();
    SaverProcess::Options options;
    options.Program = SAVER_EXECUTABLE;
    options.UnsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::string display;
    if (c.Display) {
        display = *c.Display == "dead" ? testsupport::DeadDisplay() : *c.Display;
        options.SetEnv["DISPLAY"] = display;
    }
    if (c.Wayland)
        options.SetEnv["WAYLAND_DISPLAY"] = *c.Wayland;
    // The message is the test's to read: the log need not show it again.
    options.EchoErrors = false;
    SaverProcess saver(options);
    // Long enough for a resolver that has to time out on the unknown host.
    auto status = saver.Wait(30000);
    std::string errors = saver.Errors();
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 1);
    std::string expected = "TavroSaver01: cannot open the X display";
    if (!c.Display)
        expected += ": DISPLAY is not set";
    else if (display.empty())
        expected += ": DISPLAY is empty";
    else
        expected += " \"" + display + "\"";
    EXPECT_EQ(errors.substr(0, errors.find('\n')), expected) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"DisplayUnset", std::nullopt, std::nullopt},
                      NoDisplayCase{"DisplayEmpty", std::string(""), std::nullopt},
                      NoDisplayCase{"NoServerOnTheDisplay", std::string("dead"), std::nullopt},
                      NoDisplayCase{"UnknownHost", std::string("nohost.invalid:0"), std::nullopt},
                      NoDisplayCase{"WaylandWithoutXWayland", std::nullopt,
                                    std::string("wayland-0")}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.Name; });

// Beside a Wayland socket that nothing answers on, the saver runs through XWayland: the
// window is on the X display.
TEST_F(SaverE2ETest, BesideAWaylandDisplayTheWindowIsOnTheXDisplay) {
    SaverProcess::Options options = SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display());
    options.SetEnv["WAYLAND_DISPLAY"] = "wayland-0";
    SaverProcess saver(options);
    ASSERT_TRUE(WaitForSaver()) << "no window on the display";
    x.ClickAt(900, 100);
    EXPECT_EQ(testsupport::SaverExitCode(saver), 0);
}

// ---------------------------------------------------------------------------------------
// What a run leaves behind

// The system calls of a run under strace, one line each, as "pid call(arguments) = result".
struct TracedCall {
    std::string Pid;
    std::string Text;
};

std::vector<TracedCall> ReadTrace(const std::string& path) {
    std::vector<TracedCall> calls;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // strace pads the pid to a width of its own.
        size_t space = line.find(' ');
        size_t text = line.find_first_not_of(' ', space);
        if (space == std::string::npos || text == std::string::npos)
            continue;
        calls.push_back({line.substr(0, space), line.substr(text)});
    }
    return calls;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// No helper process (a desktop library's D-Bus set-up would start dbus-launch when no
// session bus is known) and no file written: a run forks nothing but its own threads, executes
// nothing but itself, and opens nothing for writing.
TEST_F(SaverE2ETest, ARunStartsNoOtherProgramAndWritesNoFile) {
    const testsupport::TempFile trace("saver-trace");
    SaverProcess::Options options = SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display());
    options.Wrapper = {"strace",
                       "-f",
                       "-qq",
                       "-o",
                       trace.Path(),
                       "-e",
                       "trace=%process,open,openat,openat2,creat,truncate,rename,renameat,"
                       "renameat2,unlink,unlinkat,mkdir,mkdirat,link,linkat,symlink,symlinkat"};
    // No session bus known, as under a bare X session; the leak checker cannot work under
    // a tracer.
    options.UnsetEnv = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    options.SetEnv["ASAN_OPTIONS"] = "detect_leaks=0";
    auto saver = std::make_unique<SaverProcess>(options);
    ASSERT_TRUE(WaitForSaver());
    x.ClickAt(900, 100);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);

    std::vector<TracedCall> calls = ReadTrace(trace.Path());
    ASSERT_FALSE(calls.empty());
    int threads = 0;
    for (const TracedCall& call : calls) {
        const std::string& t = call.Text;
        if (StartsWith(t, "execve(")) {
            EXPECT_NE(t.find(SAVER_EXECUTABLE), std::string::npos) << t;
            EXPECT_EQ(call.Pid, calls.front().Pid) << "a program started: " << t;
        } else if (StartsWith(t, "clone(") || StartsWith(t, "clone3(")) {
            EXPECT_NE(t.find("CLONE_THREAD"), std::string::npos) << "a process forked: " << t;
            threads += t.find("CLONE_THREAD") != std::string::npos;
        } else if (StartsWith(t, "fork(") || StartsWith(t, "vfork(")) {
            ADD_FAILURE() << "a process forked: " << t;
        } else if (StartsWith(t, "open") || StartsWith(t, "creat(")) {
            const bool writes = t.find("O_WRONLY") != std::string::npos ||
                                t.find("O_RDWR") != std::string::npos ||
                                t.find("O_CREAT") != std::string::npos || StartsWith(t, "creat(");
            EXPECT_FALSE(writes) << "opened for writing: " << t;
        } else {
            for (const char* change :
                 {"rename", "unlink", "mkdir", "link(", "linkat(", "symlink", "truncate("})
                EXPECT_FALSE(StartsWith(t, change)) << "changed the file system: " << t;
        }
    }
    // Besides the UI thread: one decoder for each of the three pictures at the start, then
    // the worker.
    EXPECT_LE(threads, 4) << "threads beyond the start-up helpers and the worker";
}

}  // namespace
