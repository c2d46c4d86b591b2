// The real executable on desktops that work against it: a window manager that never maps
// its window, an X server that dies under it, screens of 16 and 30 bits, a server without
// shared memory. Whatever happens, the saver ends, with the status and message that say
// how, and never hangs.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ExpectedPixels.h"
#include "SaverProcess.h"
#include "Subprocess.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::Subprocess;
using testsupport::WaitUntil;
using testsupport::XClient;
using testsupport::Xvfb;

constexpr int Width = 1024, Height = 768;
constexpr int DeadlineMs = 15000;
constexpr int ExitDeadlineMs = 10000;
constexpr const char* Title = "TavroSaver01";

// Where each picture frame's middle lies on a 1024 x 768 screen, and places the saver
// leaves black.
constexpr std::pair<int, int> FrameMiddles[] = {{130, 115}, {381, 307}, {130, 500}};
constexpr std::pair<int, int> BlackSpots[] = {{900, 300}, {1000, 20}, {700, 100}};
// Where the pointer goes for a readout: its crosshair misses the frames, the status line and
// the black spots.
constexpr e2e::PointerMove Pointer = {950, 650};

// The saver on a private X server, with its standard error kept for the test to read.
class DesktopFaultTest : public ::testing::Test {
protected:
    void StartServer(int depth = 24, std::vector<std::string> extraArgs = {}) {
        Xvfb::Options options;
        options.Width = Width;
        options.Height = Height;
        options.Depth = depth;
        options.ExtraArgs = std::move(extraArgs);
        xvfb.emplace(options);
        x.emplace(xvfb->Display());
    }

    void TearDown() override {
        saver.reset();
        manager.reset();
        x.reset();
        xvfb.reset();
    }

    void StartSaver() {
        SaverProcess::Options options = SaverProcess::OnDisplay(SAVER_EXECUTABLE, xvfb->Display());
        // Its messages are the test's to read, and in its failures' messages.
        options.EchoErrors = false;
        saver = std::make_unique<SaverProcess>(options);
    }

    // Starts the window manager that maps nothing and waits until it has announced itself.
    void StartHostileWindowManager() {
        Subprocess::Options options;
        options.Argv = {HOSTILE_WINDOW_MANAGER};
        options.SetEnv["DISPLAY"] = xvfb->Display();
        // It says so when its server dies, as the tests make it.
        options.StderrPath = "/dev/null";
        manager = std::make_unique<Subprocess>(options);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !x->Property32(x->Root(), "_NET_SUPPORTING_WM_CHECK").empty() ||
                       !manager->Running();
            },
            DeadlineMs));
        ASSERT_TRUE(manager->Running()) << "the window manager ended at start";
    }

    // Waits until the saver has made its window, which the hostile manager keeps unmapped.
    bool WaitForUnmappedWindow() {
        return WaitUntil(
            [&] {
                auto window = x->FindTopLevel(Title, /*viewableOnly=*/false);
                return window && !window->Viewable;
            },
            DeadlineMs);
    }

    // Waits until the saver's window is up and each picture frame shows something.
    bool WaitForPictures() {
        return WaitUntil(
            [&] {
                if (!x->FindTopLevel(Title))
                    return false;
                for (auto [px, py] : FrameMiddles)
                    if (x->GetPixel(x->Root(), px, py) == 0)
                        return false;
                return true;
            },
            DeadlineMs);
    }

    // How the saver ended; a failure if it did not within the deadline.
    std::optional<testsupport::ExitStatus> WaitForExit() {
        auto status = saver->Wait(ExitDeadlineMs);
        if (!status)
            ADD_FAILURE() << "the saver did not end; its errors:\n" << saver->Errors();
        return status;
    }

    std::optional<Xvfb> xvfb;
    std::optional<XClient> x;
    std::unique_ptr<Subprocess> manager;
    std::unique_ptr<SaverProcess> saver;
};

// ---------------------------------------------------------------------------------------
// A window manager that never maps the window

class HostileWindowManagerTest : public DesktopFaultTest,
                                 public ::testing::WithParamInterface<int> {};

// The saver waits for nothing from the window manager: a quit signal ends it normally.
TEST_P(HostileWindowManagerTest, AQuitSignalEndsTheSaverNormally) {
    StartServer();
    StartHostileWindowManager();
    StartSaver();
    ASSERT_TRUE(WaitForUnmappedWindow()) << "no window made";
    // The window stays unmapped: the manager got the map request and dropped it.
    auto window = x->FindTopLevel(Title, /*viewableOnly=*/false);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Viewable);
    ASSERT_TRUE(saver->Running());

    saver->Signal(GetParam());
    auto status = WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 0) << saver->Errors();
}

INSTANTIATE_TEST_SUITE_P(Signals, HostileWindowManagerTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

// ---------------------------------------------------------------------------------------
// The X server dies under the saver

class ServerLossTest : public DesktopFaultTest, public ::testing::WithParamInterface<bool> {};

// Without its server the saver can show nothing: it says so, naming the display, and ends
// with status 1.
TEST_P(ServerLossTest, EndsWithStatusOneAndAMessageNamingTheDisplay) {
    const bool hostile = GetParam();
    StartServer();
    if (hostile)
        StartHostileWindowManager();
    StartSaver();
    if (hostile)
        ASSERT_TRUE(WaitForUnmappedWindow()) << "no window made";
    else
        ASSERT_TRUE(WaitForPictures()) << "the pictures did not show";
    const std::string display = xvfb->Display();

    // Our own connection goes first: Xlib would end this process too.
    x.reset();
    ASSERT_EQ(kill(xvfb->Pid(), SIGKILL), 0);
    auto status = WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 1);
    const std::string errors = saver->Errors();
    EXPECT_NE(errors.find("TavroSaver01: lost the connection to the X display \"" + display + "\""),
              std::string::npos)
        << errors;
}

INSTANTIATE_TEST_SUITE_P(Desktops, ServerLossTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "UnderAHostileWindowManager" : "Running";
                         });

// ---------------------------------------------------------------------------------------
// Screens of other depths, a server without shared memory

struct ScreenCase {
    const char* Name;
    int Depth;
    bool SharedMemory;  // whether the server offers MIT-SHM
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.Name;
}

class ScreenTest : public DesktopFaultTest, public ::testing::WithParamInterface<ScreenCase> {};

// The pictures show as the program draws them in memory and the readout as designed, each
// color in the screen's own precision: a port that put a channel in another's bits, or cut
// one to the wrong width, shows other colors.
TEST_P(ScreenTest, ThePicturesShowOnBlackAndAPressEndsTheSaver) {
    const ScreenCase c = GetParam();
    const auto inMemory = e2e::HeadlessScreens(Width, Height, {Pointer});
    if (c.SharedMemory)
        StartServer(c.Depth);
    else
        StartServer(c.Depth, {"-extension", "MIT-SHM"});
    StartSaver();
    ASSERT_TRUE(WaitForPictures()) << "the pictures did not show; the saver's errors:\n"
                                   << saver->Errors();
    auto window = x->FindTopLevel(Title);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Width, Width);
    EXPECT_EQ(window->Height, Height);
    x->MovePointer(Pointer.X, Pointer.Y);
    EXPECT_TRUE(e2e::Shows(*x, e2e::StatusLineOn1024x768, e2e::DesignedReadout(Pointer, Height)));
    EXPECT_TRUE(e2e::FramesShowAsInMemory(*x, inMemory[1], Width));
    for (auto [px, py] : BlackSpots)
        EXPECT_EQ(x->GetPixel(x->Root(), px, py), 0u) << "at " << px << "," << py;

    x->ClickAt(500, 300);
    auto status = WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 0) << saver->Errors();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest,
                         ::testing::Values(ScreenCase{"Depth16", 16, true},
                                           ScreenCase{"Depth30", 30, true},
                                           ScreenCase{"Depth24WithoutSharedMemory", 24, false},
                                           ScreenCase{"Depth16WithoutSharedMemory", 16, false}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
