// The real executable on a private headless mutter (GNOME's compositor) with two virtual
// monitors, which has no layer shell: the saver is a full-screen toplevel on each monitor.
// mutter shows other programs no screenshot, so the tests read the saver's side of the
// connection (libwayland's WAYLAND_DEBUG trace): which monitor it went full screen on, that
// frames keep going up, and that the pointer reaches it; and a press through mutter's
// remote-desktop input ends it with status 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Deadline.h"
#include "Mutter.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "Subprocess.h"
#include "TempFile.h"
#include "WaylandTrace.h"

namespace {

using testsupport::SaverProcess;
using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1280, Height = 720;
constexpr int ReadyDeadlineMs = 20000;
constexpr int EndDeadlineMs = 10000;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What the saver's connection carried, as libwayland logs it.
struct Trace {
    std::vector<std::string> Lines;

    bool Has(const std::string& text, size_t from = 0) const { return Index(text, from) >= 0; }
    // The first line from `from` on with `text` in it, or -1.
    long Index(const std::string& text, size_t from = 0) const {
        for (size_t i = from; i < Lines.size(); ++i)
            if (Lines[i].find(text) != std::string::npos)
                return static_cast<long>(i);
        return -1;
    }
    long Count(const std::string& text, size_t from = 0) const {
        long count = 0;
        for (size_t i = from; i < Lines.size(); ++i)
            count += Lines[i].find(text) != std::string::npos;
        return count;
    }
    // How many of its toplevels are there now: made and not destroyed.
    long LiveToplevels() const {
        return Count(".get_toplevel(new id xdg_toplevel@") -
               Count("xdg_toplevel@", 0, ".destroy()");
    }
    long Count(const std::string& text, size_t from, const std::string& also) const {
        long count = 0;
        for (size_t i = from; i < Lines.size(); ++i)
            count += Lines[i].find(text) != std::string::npos &&
                     Lines[i].find(also) != std::string::npos &&
                     Lines[i].find(" -> ") != std::string::npos;
        return count;
    }
    // The name the compositor gave the output the saver's first toplevel (its own window)
    // went full screen on, through wl_output or xdg-output.
    std::string MainOutputName() const {
        std::string text, first;
        for (const std::string& line : Lines) {
            text += line + "\n";
            if (first.empty() && line.find(".set_fullscreen(wl_output@") != std::string::npos)
                first = testsupport::Between(line, ".set_fullscreen(", ")");
        }
        auto names = testsupport::OutputNames(text);
        return names.count(first) ? names[first] : "no name for " + first;
    }
};

class SaverOnMutterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testsupport::Mutter::Unavailable())
            GTEST_SKIP() << *why;
        try {
            mutter = std::make_unique<testsupport::Mutter>(
                std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}});
        } catch (const std::runtime_error& error) {
            GTEST_SKIP() << "mutter cannot run here: " << error.what();
        }
    }

    void TearDown() override {
        if (saver && saver->Running()) {
            saver->Signal(SIGKILL);
            saver->Wait(EndDeadlineMs);
        }
    }

    void Start(const std::map<std::string, std::string>& environment = {}) {
        SaverProcess::Options options =
            SaverProcess::OnCompositor(SAVER_EXECUTABLE, mutter->Environment());
        options.SetEnv.insert(environment.begin(), environment.end());
        options.SetEnv["WAYLAND_DEBUG"] = "1";
        // Its trace is read here; the log need not carry it too.
        options.EchoErrors = false;
        saver = std::make_unique<SaverProcess>(options);
    }

    // The trace of the saver the test started, or of those the idle launcher starts.
    std::string TraceText() const { return saver ? saver->Errors() : launcherTrace.Read(); }
    Trace Read() const { return {Lines(TraceText())}; }

    // Both monitors' toplevels are up and the saver's frames go up on its own: a dozen
    // pictures, as the message rises a step every 200 ms.
    ::testing::AssertionResult WaitForSaver() {
        Trace seen;
        const bool up = WaitUntil(
            [&] {
                seen = Read();
                return seen.Count(".set_fullscreen(") >= 2 &&
                       seen.Count(".attach(wl_buffer@") >= 12;
            },
            ReadyDeadlineMs, 50);
        if (up)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the saver is not up: " << seen.Count(".set_fullscreen(")
               << " full-screen toplevels, " << seen.Count(".attach(wl_buffer@") << " pictures\n"
               << saver->Describe() << "\n"
               << mutter->Log();
    }

    // The pointer is moved on until it has entered one of the saver's surfaces through the
    // pointer it asked for last: then a press there reaches it.
    ::testing::AssertionResult ThePointerReachesIt() {
        const bool entered = WaitUntil(
            [&] {
                mutter->MovePointer(1, 1);
                const Trace seen = Read();
                long last = -1;
                for (long at = seen.Index(".get_pointer("); at >= 0;
                     at = seen.Index(".get_pointer(", static_cast<size_t>(at) + 1))
                    last = at;
                return last >= 0 && seen.Has(".enter(", static_cast<size_t>(last));
            },
            EndDeadlineMs, 50);
        if (entered)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the pointer never entered the saver";
    }

    ::testing::AssertionResult APressEndsItWithZero() {
        if (auto reached = ThePointerReachesIt(); !reached)
            return reached;
        // mutter now and then drops the first press of a new input session before any client
        // hears of it (the saver's trace shows none): pressed again each look, as a person
        // would, until the saver ends.
        WaitUntil(
            [&] {
                mutter->Click();
                return !saver->Running();
            },
            EndDeadlineMs, 100);
        const auto status = saver->Wait(EndDeadlineMs);
        if (!status)
            return ::testing::AssertionFailure() << "the press did not end the saver";
        if (!status->Exited || status->Code != 0)
            return ::testing::AssertionFailure() << status->ToString();
        return ::testing::AssertionSuccess();
    }

    testsupport::TempFile launcherTrace{"saver-mutter-trace"};
    std::unique_ptr<testsupport::Mutter> mutter;
    std::unique_ptr<SaverProcess> saver;
};

// mutter names its monitors through xdg-output only: the one a user names is the one the
// saver goes full screen on first, its own window there.
TEST_F(SaverOnMutterTest, ShowsOnTheMonitorNamedAndAPressEndsIt) {
    for (const char* chosen : {"Meta-1", "Meta-0"}) {
        SCOPED_TRACE(chosen);
        Start({{"TAVROSAVER_OUTPUT", chosen}});
        ASSERT_TRUE(WaitForSaver());
        EXPECT_EQ(Read().MainOutputName(), chosen);
        EXPECT_EQ(testsupport::BufferReusedBeforeRelease(saver->Errors()), "");
        EXPECT_TRUE(APressEndsItWithZero());
    }
}

// The mouse goes and comes back (the input session ends and a new one starts): the saver
// asks for the new pointer, which reaches it and ends it.
TEST_F(SaverOnMutterTest, AMousePluggedInAgainEndsIt) {
    Start();
    ASSERT_TRUE(WaitForSaver());
    ASSERT_TRUE(ThePointerReachesIt());
    mutter->ReplugInput();
    EXPECT_TRUE(APressEndsItWithZero());
}

// A monitor goes (a laptop undocked): the saver's own window, or only a cover, was on it. The
// saver's frames keep going up on the monitor that is left, the pointer reaches it there,
// and a press ends it.
TEST_F(SaverOnMutterTest, AMonitorThatGoesLeavesTheSaverDrawingAndListening) {
    for (const char* kept : {"Meta-0", "Meta-1"}) {
        SCOPED_TRACE(std::string("only ") + kept + " left");
        if (!mutter) {
            mutter = std::make_unique<testsupport::Mutter>(
                std::vector<std::pair<int, int>>{{Width, Height}, {Width, Height}});
        }
        Start();
        ASSERT_TRUE(WaitForSaver());
        mutter->KeepOnlyMonitor(kept);
        Trace seen;
        EXPECT_TRUE(WaitUntil(
            [&] {
                seen = Read();
                const long removed = seen.Index(".global_remove(");
                return removed >= 0 &&
                       seen.Count(".attach(wl_buffer@", static_cast<size_t>(removed)) >= 12;
            },
            ReadyDeadlineMs, 50))
            << "pictures since the monitor went: "
            << (seen.Index(".global_remove(") < 0
                    ? -1
                    : seen.Count(".attach(wl_buffer@",
                                 static_cast<size_t>(seen.Index(".global_remove("))));
        // Its own window went over to the monitor left, and no cover of its own lies over it
        // there: one toplevel is left.
        EXPECT_EQ(seen.LiveToplevels(), 1);
        EXPECT_TRUE(APressEndsItWithZero());
        // Both monitors again for the next case.
        saver.reset();
        mutter.reset();
    }
}

// The pids of `parent`'s children now.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
    std::vector<pid_t> children;
    for (pid_t child; in >> child;)
        children.push_back(child);
    return children;
}

// GNOME's way to start the saver on idle: the launcher watches mutter's idle monitor. Idle for
// a second, the saver starts; a press ends it; idle again, it starts again.
TEST_F(SaverOnMutterTest, TheIdleLauncherStartsItWhenIdleAndAgainAfterAPress) {
    Subprocess::Options options;
    options.Argv = {SAVER_IDLE_LAUNCHER, "1", SAVER_EXECUTABLE};
    options.SetEnv = mutter->Environment();
    // The saver's trace, which it writes to the standard error it inherits.
    options.SetEnv["WAYLAND_DEBUG"] = "1";
    options.StderrPath = launcherTrace.Path();
    options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
    Subprocess launcher(options);
    pid_t last = -1;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const long before = Read().Count(".attach(wl_buffer@");
        pid_t started = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto children = ChildrenOf(launcher.Pid());
                started = children.empty() ? -1 : children.front();
                return started > 0 && started != last;
            },
            ReadyDeadlineMs, 50))
            << "the launcher started no saver\n"
            << launcherTrace.Read() << mutter->Log();
        // Its frames go up.
        EXPECT_TRUE(WaitUntil([&] { return Read().Count(".attach(wl_buffer@") >= before + 12; },
                              ReadyDeadlineMs, 50));
        ASSERT_TRUE(ThePointerReachesIt());
        EXPECT_TRUE(WaitUntil(
            [&] {
                mutter->Click();
                return ChildrenOf(launcher.Pid()).empty();
            },
            EndDeadlineMs, 100))
            << "the press did not end the saver";
        last = started;
    }
    ASSERT_TRUE(launcher.Running()) << launcher.Describe() << launcherTrace.Read();
}

}  // namespace
