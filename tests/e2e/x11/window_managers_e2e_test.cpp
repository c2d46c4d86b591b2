// The real executable under the window managers of the desktops users run, each from Debian
// with its panel, on a 1920 x 1080 Xvfb: the saver covers the panels and a window kept always
// on top, and shows what it shows on a bare server; a manager that spreads the window over two
// monitors gets the program laid out on the primary one; a window someone hides is shown
// again, and one another client destroys ends the saver; and a window grown past the memory
// the saver may take shows the failure and goes on. A manager that cannot run here is
// skipped with its reason.
#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/keysym.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ExpectedPixels.h"
#include "RandrMonitors.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "Subprocess.h"
#include "WindowManager.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::ManagerKind;
using testsupport::SaverProcess;
using testsupport::Subprocess;
using testsupport::WaitUntil;
namespace Managers = testsupport::Managers;

constexpr int Width = 1920, Height = 1080;
constexpr const char* Title = "TavroSaver01";
constexpr const char* OnTopTitle = "OnTop";
// Managers and their panels may take a while on a loaded machine.
constexpr int DeadlineMs = 30000;

// Where the pointer goes for a readout, and where its crosshair runs: clear of the places
// below that must show black.
constexpr e2e::PointerMove Pointer = {960, 800};
// Where the window kept on top is put, and the part of it that must show the saver's black.
constexpr int OnTopLeft = 1300, OnTopTop = 300;
constexpr e2e::Area UnderTheOnTopWindow = {1320, 330, 260, 200};
// Where top panels and bars lie, right of the message's column and of the crosshair.
constexpr e2e::Area TopEdge = {1000, 1, 900, 30};

e2e::Area StatusLine(int left, int width, int height) {
    return e2e::StatusLineOn(width, height, {left, 0});
}

// Moves the pointer there until the status line shows its readout: whenever the window is
// where it stays (a manager may map it, then make it full screen, or hide and show it), a
// move after that reaches it. The saver counts the readout from `startHeight`.
::testing::AssertionResult ReadoutFollows(testsupport::XClient& x, const e2e::Area& statusLine,
                                          e2e::PointerMove pointer, int startHeight) {
    const auto readout = e2e::DesignedReadout(pointer, startHeight);
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    WaitUntil(
        [&] {
            x.MovePointer(pointer.X + 1, pointer.Y);
            x.MovePointer(pointer.X, pointer.Y);
            last = e2e::Shows(x, statusLine, readout, 300);
            return static_cast<bool>(last);
        },
        DeadlineMs);
    return last;
}

std::vector<uint32_t> Black(const e2e::Area& area) {
    return std::vector<uint32_t>(static_cast<size_t>(area.Width) * area.Height, 0);
}

// The screen of the program in memory at that size, after a move of the pointer there.
const std::vector<uint32_t>& InMemory(int width, int height, e2e::PointerMove pointer) {
    static std::vector<std::vector<uint32_t>> kept;
    static std::vector<std::pair<int, e2e::PointerMove>> keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].first == width && keys[i].second.X == pointer.X &&
            keys[i].second.Y == pointer.Y)
            return kept[i];
    keys.push_back({width, pointer});
    kept.push_back(e2e::HeadlessScreens(width, height, {pointer})[1]);
    return kept.back();
}

// A desktop: a private Xvfb and, unless none is asked for, a window manager with its panel.
class Desktop {
public:
    // `first` runs on the server before the manager starts.
    explicit Desktop(const ManagerKind* kind, std::vector<std::string> serverArgs = {},
                     const std::function<void(testsupport::XClient&)>& first = {}) {
        testsupport::Xvfb::Options options;
        options.Width = Width;
        options.Height = Height;
        options.ExtraArgs = std::move(serverArgs);
        xvfb_ = std::make_unique<testsupport::Xvfb>(options);
        x = std::make_unique<testsupport::XClient>(xvfb_->Display());
        if (first)
            first(*x);
        if (!kind)
            return;
        if (auto why = testsupport::WindowManager::Unavailable(*kind))
            throw Unavailable(*why);
        try {
            manager_ =
                std::make_unique<testsupport::WindowManager>(xvfb_->Display(), *kind, DeadlineMs);
        } catch (const std::runtime_error& error) {
            throw Unavailable(error.what());
        }
    }

    // A manager that cannot run here; what() says why, for the test's skip.
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    const std::string& Display() const { return xvfb_->Display(); }

    // The display and what the manager's session adds to the environment.
    std::map<std::string, std::string> SessionEnvironment() const {
        std::map<std::string, std::string> environment;
        environment["DISPLAY"] = Display();
        if (manager_)
            for (const auto& [name, value] : manager_->Environment())
                environment[name] = value;
        return environment;
    }

    Subprocess::Options InSession(std::vector<std::string> argv) const {
        Subprocess::Options options;
        options.Argv = std::move(argv);
        options.SetEnv = SessionEnvironment();
        options.StdoutPath = "/dev/null";
        return options;
    }

    std::unique_ptr<SaverProcess> StartSaver(const std::string& asanOptions = "") const {
        SaverProcess::Options options;
        options.Program = SAVER_EXECUTABLE;
        options.SetEnv = SessionEnvironment();
        if (!asanOptions.empty())
            options.SetEnv["ASAN_OPTIONS"] = asanOptions;
        options.StdoutPath = "/dev/null";
        options.EchoErrors = false;
        return std::make_unique<SaverProcess>(options);
    }

    // Runs a short program to its end, as a user types it.
    ::testing::AssertionResult Run(std::vector<std::string> argv) const {
        Subprocess tool(InSession(argv));
        const auto status = tool.Wait(DeadlineMs);
        if (status && status->Exited && status->Code == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << tool.Describe() << ": " << (status ? status->ToString() : "did not end");
    }

    // An xterm that the window manager keeps above the others.
    std::unique_ptr<Subprocess> StartOnTopWindow(bool managerKeepsAbove) const {
        auto xterm = std::make_unique<Subprocess>(
            InSession({"xterm", "-title", OnTopTitle, "-geometry",
                       "50x20+" + std::to_string(OnTopLeft) + "+" + std::to_string(OnTopTop)}));
        const auto window = x->WaitForWindow(OnTopTitle, DeadlineMs);
        if (!window)
            throw std::runtime_error("the xterm did not come up");
        auto above = [&] {
            for (const std::string& state : x->AtomListProperty(window->Id, "_NET_WM_STATE"))
                if (state == "_NET_WM_STATE_ABOVE")
                    return true;
            return false;
        };
        // A manager still taking the window in may miss the request: it goes again until
        // the state shows. A tiling manager has no such layer: there it is just a window.
        const bool kept = WaitUntil(
            [&] {
                if (!Run({"wmctrl", "-r", OnTopTitle, "-b", "add,above"}))
                    throw std::runtime_error("wmctrl could not ask for the xterm above");
                return !managerKeepsAbove || WaitUntil(above, 500);
            },
            DeadlineMs, 100);
        if (!kept)
            throw std::runtime_error("the manager did not keep the xterm above");
        return xterm;
    }

private:
    // Given back in the other order: the test's connection, the manager, then the server.
    std::unique_ptr<testsupport::Xvfb> xvfb_;
    std::unique_ptr<testsupport::WindowManager> manager_;

public:
    std::unique_ptr<testsupport::XClient> x;
};

struct ManagerCase {
    const ManagerKind* Kind;
    // It shows a window kept above the others in _NET_WM_STATE (fvwm keeps its layers to
    // itself, and a tiling manager has none).
    bool KeepsAbove;
};

void PrintTo(const ManagerCase& c, std::ostream* os) {
    *os << c.Kind->Name;
}

std::string CaseName(const char* name) {
    std::string text;
    for (const char* c = name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            text += *c;
    return text;
}

class OnTopTest : public ::testing::TestWithParam<ManagerCase> {};

// The screen shows the saver as it shows on a bare server: the frames as in memory, the
// readout of a move, and black where the manager keeps its panels and the window on top.
TEST_P(OnTopTest, TheSaverCoversThePanelsAndAWindowKeptOnTop) {
    const ManagerCase& c = GetParam();
    std::optional<Desktop> desktop;
    try {
        desktop.emplace(c.Kind);
    } catch (const Desktop::Unavailable& reason) {
        GTEST_SKIP() << c.Kind->Name << " cannot run here: " << reason.what();
    }
    testsupport::XClient& x = *desktop->x;
    auto onTop = desktop->StartOnTopWindow(c.KeepsAbove);
    auto saver = desktop->StartSaver();
    ASSERT_TRUE(x.WaitForWindow(Title, DeadlineMs)) << "no window";
    EXPECT_TRUE(ReadoutFollows(x, StatusLine(0, Width, Height), Pointer, Height));
    EXPECT_TRUE(e2e::FramesShowAsInMemory(x, InMemory(Width, Height, Pointer), Width, DeadlineMs));
    EXPECT_TRUE(e2e::Shows(x, UnderTheOnTopWindow, Black(UnderTheOnTopWindow), DeadlineMs))
        << "the window kept on top shows over the saver";
    EXPECT_TRUE(e2e::Shows(x, TopEdge, Black(TopEdge), DeadlineMs))
        << "a panel or bar shows over the saver";
    x.ClickAt(Pointer.X, Pointer.Y);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Managers, OnTopTest,
    ::testing::Values(ManagerCase{&Managers::Openbox, true}, ManagerCase{&Managers::Xfwm4, true},
                      ManagerCase{&Managers::Marco, true}, ManagerCase{&Managers::Metacity, true},
                      ManagerCase{&Managers::Mutter, true}, ManagerCase{&Managers::KWin, true},
                      ManagerCase{&Managers::Awesome, true}, ManagerCase{&Managers::Fvwm, false},
                      ManagerCase{&Managers::Fluxbox, true}, ManagerCase{&Managers::IceWM, true},
                      ManagerCase{&Managers::I3, false}),
    [](const auto& info) { return CaseName(info.param.Kind->Name); });

// Two monitors side by side, as a settings tool splits the screen: A, the primary one, on the
// left half. Set before the manager starts, or after it, which tells it nothing.
constexpr testsupport::MonitorArea MonitorA = {0, 0, 960, 1080}, MonitorB = {960, 0, 960, 1080};

struct MonitorsCase {
    const ManagerKind* Kind;
    bool BeforeTheManager;
};

void PrintTo(const MonitorsCase& c, std::ostream* os) {
    *os << c.Kind->Name << (c.BeforeTheManager ? " with the monitors first" : " first");
}

class SpreadTest : public ::testing::TestWithParam<MonitorsCase> {};

// Whatever size the manager gives the window, the program lays itself out on the primary
// monitor, its status line whole there, and the other monitor stays black.
TEST_P(SpreadTest, TheSaverIsLaidOutOnThePrimaryMonitor) {
    const MonitorsCase& c = GetParam();
    // Set as xrandr --setmonitor sets them: the server tells nobody.
    auto setMonitors = [](testsupport::XClient& x) {
        testsupport::RandrMonitors randr(x);
        randr.Set("A", MonitorA, true, true);
        randr.Set("B", MonitorB, false);
    };
    std::optional<Desktop> desktop;
    try {
        desktop.emplace(
            c.Kind, std::vector<std::string>{},
            c.BeforeTheManager ? setMonitors : std::function<void(testsupport::XClient&)>{});
    } catch (const Desktop::Unavailable& reason) {
        GTEST_SKIP() << c.Kind->Name << " cannot run here: " << reason.what();
    }
    testsupport::XClient& x = *desktop->x;
    if (!c.BeforeTheManager)
        setMonitors(x);
    auto saver = desktop->StartSaver();
    ASSERT_TRUE(x.WaitForWindow(Title, DeadlineMs)) << "no window";
    const e2e::PointerMove middle = {MonitorA.Width / 2, MonitorA.Height / 2};
    EXPECT_TRUE(
        ReadoutFollows(x, StatusLine(0, MonitorA.Width, MonitorA.Height), middle, MonitorA.Height));
    EXPECT_TRUE(e2e::FramesShowAsInMemory(x, InMemory(MonitorA.Width, MonitorA.Height, middle),
                                          MonitorA.Width, DeadlineMs));
    const e2e::Area other = {MonitorB.X, MonitorB.Y, MonitorB.Width, MonitorB.Height};
    EXPECT_TRUE(e2e::Shows(x, other, Black(other), DeadlineMs)) << "monitor B is not black";
    x.ClickAt(MonitorB.X + 100, 100);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Managers, SpreadTest,
    ::testing::Values(MonitorsCase{&Managers::KWin, true}, MonitorsCase{&Managers::Mutter, true},
                      MonitorsCase{&Managers::KWin, false}, MonitorsCase{&Managers::Mutter, false},
                      MonitorsCase{&Managers::Xfwm4, false},
                      MonitorsCase{&Managers::Fluxbox, false},
                      MonitorsCase{&Managers::Fvwm, false}),
    [](const auto& info) {
        return CaseName(info.param.Kind->Name) +
               (info.param.BeforeTheManager ? "MonitorsFirst" : "ManagerFirst");
    });

// Ways another program or a person hides the saver's window under openbox.
struct HideCase {
    const char* Name;
    std::function<void(const Desktop&, testsupport::XId)> Hide;
    bool Ends;  // the window is gone for good: the saver ends
};

void PrintTo(const HideCase& c, std::ostream* os) {
    *os << c.Name;
}

class HiddenWindowTest : public ::testing::TestWithParam<HideCase> {};

// A window someone hides comes back at once, above the others, and still ends on a press;
// one destroyed ends the saver with 0.
TEST_P(HiddenWindowTest, AHiddenWindowComesBackAndADestroyedOneEndsTheSaver) {
    const HideCase& c = GetParam();
    std::optional<Desktop> desktop;
    try {
        desktop.emplace(&Managers::Openbox);
    } catch (const Desktop::Unavailable& reason) {
        GTEST_SKIP() << "openbox cannot run here: " << reason.what();
    }
    testsupport::XClient& x = *desktop->x;
    auto saver = desktop->StartSaver();
    const auto window = x.WaitForWindow(Title, DeadlineMs);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(ReadoutFollows(x, StatusLine(0, Width, Height), Pointer, Height));
    c.Hide(*desktop, window->Id);
    if (c.Ends) {
        EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
        return;
    }
    const e2e::PointerMove later = {900, 700};
    EXPECT_TRUE(ReadoutFollows(x, StatusLine(0, Width, Height), later, Height))
        << "the window did not come back";
    EXPECT_TRUE(e2e::FramesShowAsInMemory(x, InMemory(Width, Height, later), Width, DeadlineMs));
    x.ClickAt(later.X, later.Y);
    EXPECT_EQ(testsupport::SaverExitCode(*saver), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Openbox, HiddenWindowTest,
    ::testing::Values(
        HideCase{"ShowDesktop",
                 [](const Desktop& d, testsupport::XId) {
                     d.x->PressKey(XK_Super_L);
                     d.x->TapKey(XK_d);
                     d.x->ReleaseKey(XK_Super_L);
                 },
                 false},
        HideCase{"Minimize",
                 [](const Desktop& d, testsupport::XId id) {
                     EXPECT_TRUE(d.Run({"xdotool", "windowminimize", std::to_string(id)}));
                 },
                 false},
        HideCase{"Unmap",
                 [](const Desktop& d, testsupport::XId id) {
                     EXPECT_TRUE(d.Run({"xdotool", "windowunmap", std::to_string(id)}));
                 },
                 false},
        HideCase{"DestroyedByAnotherClient",
                 [](const Desktop& d, testsupport::XId id) {
                     EXPECT_TRUE(d.Run({"xdotool", "windowclose", std::to_string(id)}));
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The screen grown (RandR, as a settings tool grows it) past the memory the saver may take,
// on a server without shared memory, so the window's image comes from the saver's own heap:
// the error box says so while the loop goes on, and once the screen is back to its size the
// saver draws it again and ends on a press.
TEST(MemoryLimitTest, AScreenGrownPastTheMemoryShowsTheErrorAndGoesOn) {
    // A server's screen grows only up to the size it started with.
    constexpr int LargeWidth = 7680, LargeHeight = 4320;
    testsupport::Xvfb::Options server;
    server.Width = LargeWidth;
    server.Height = LargeHeight;
    server.ExtraArgs = {"-extension", "MIT-SHM"};
    testsupport::Xvfb xvfb(server);
    testsupport::XClient x(xvfb.Display());
    testsupport::RandrMonitors randr(x);
    randr.SetSize(Width, Height);
    SaverProcess::Options options = SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb.Display());
    options.StdoutPath = "/dev/null";
    options.EchoErrors = false;
#ifdef SAVER_SANITIZED
    // AddressSanitizer keeps its own books of memory and will not start under a limit of the
    // address space: its allocator's limit stands in, and a failed allocation returns null.
    options.SetEnv["ASAN_OPTIONS"] = "allocator_may_return_null=1:max_allocation_size_mb=100";
#else
    options.Wrapper = {"sh", "-c", "ulimit -v 204800 && exec \"$0\""};
#endif
    SaverProcess saver(options);
    const auto window = x.WaitForTopLevel(Title, DeadlineMs);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(ReadoutFollows(x, StatusLine(0, Width, Height), Pointer, Height));
    randr.SetSize(LargeWidth, LargeHeight);
    std::optional<testsupport::XWindowInfo> box;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& shown : x.FindWindows(Title))
                if (shown.Width < 1000)
                    box = shown;
            return box.has_value() || !saver.Running();
        },
        DeadlineMs));
    ASSERT_TRUE(saver.Running()) << "the saver ended: " << saver.Wait(0)->ToString();
    ASSERT_TRUE(box) << "no error box";
    // OK, from the keyboard, where X sends the keys: to the window under the pointer.
    x.MovePointer(box->X + 10, box->Y + 10);
    x.TapKey(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return !x.Describe(box->Id) || !saver.Running(); }, DeadlineMs));
    ASSERT_TRUE(saver.Running());
    // Back to a size it has memory for (another than before: RandR keeps that mode).
    constexpr int SmallerWidth = 1600, SmallerHeight = 900;
    randr.SetSize(SmallerWidth, SmallerHeight);
    const e2e::PointerMove later = {900, 700};
    // The readout counts from the bottom of the screen the saver started on.
    EXPECT_TRUE(ReadoutFollows(x, StatusLine(0, SmallerWidth, SmallerHeight), later, Height));
    EXPECT_TRUE(e2e::FramesShowAsInMemory(x, InMemory(SmallerWidth, SmallerHeight, later),
                                          SmallerWidth, DeadlineMs));
    x.ClickAt(later.X, later.Y);
    EXPECT_EQ(testsupport::SaverExitCode(saver), 0);
}

}  // namespace
