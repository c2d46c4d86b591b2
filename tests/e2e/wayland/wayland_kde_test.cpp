// The real executable on a private KDE Plasma compositor (kwin_wayland, virtual backend, two
// outputs), which has the layer shell: the saver covers both outputs with overlay surfaces,
// on the one named when asked; and swayidle, which Plasma users run for it, starts it there
// once the seat has been idle. Read from the saver's side of the connection (libwayland's
// WAYLAND_DEBUG trace), as kwin lends its screenshots to no test client here.
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Deadline.h"
#include "Kwin.h"
#include "SaverExit.h"
#include "Subprocess.h"
#include "TempFile.h"
#include "WaylandTrace.h"

namespace {

using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int ReadyDeadlineMs = 20000;

// The name of the output the saver's first overlay surface (its own window) went on.
std::string MainOutputName(const std::string& trace) {
    const std::string first = testsupport::Between(
        testsupport::Between(trace, ".get_layer_surface(", ")"), ", wl_output@", ",");
    return first.empty() ? "no overlay surface"
                         : testsupport::OutputNames(trace)["wl_output@" + first];
}

class SaverOnKwinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (testsupport::Kwin::Unavailable())
            return;
        try {
            kwin = new testsupport::Kwin(1280, 720, 2);
        } catch (const std::runtime_error& error) {
            failed = new std::string(error.what());
        }
    }
    static void TearDownTestSuite() {
        delete kwin;
        kwin = nullptr;
        delete failed;
        failed = nullptr;
    }
    void SetUp() override {
        if (auto why = testsupport::Kwin::Unavailable())
            GTEST_SKIP() << *why;
        if (!kwin)
            GTEST_SKIP() << "kwin cannot run here: " << (failed ? *failed : "");
    }

    Subprocess::Options Options(const std::vector<std::string>& argv) const {
        Subprocess::Options options;
        options.Argv = argv;
        options.SetEnv = kwin->Environment();
        options.SetEnv["WAYLAND_DEBUG"] = "1";
        options.StderrPath = trace.Path();
        options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
        return options;
    }

    // Both outputs covered by overlay surfaces, and a dozen pictures up (the message rises a
    // step every 200 ms).
    ::testing::AssertionResult WaitForSaver() {
        std::string seen;
        const bool up = WaitUntil(
            [&] {
                seen = trace.Read();
                return testsupport::CountOf(seen, ".get_layer_surface(") >= 2 &&
                       testsupport::CountOf(seen, ".attach(wl_buffer@") >= 12;
            },
            ReadyDeadlineMs, 50);
        if (up)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the saver is not up: " << testsupport::CountOf(seen, ".get_layer_surface(")
               << " overlay surfaces, " << testsupport::CountOf(seen, ".attach(wl_buffer@")
               << " pictures\n"
               << kwin->Log();
    }

    static testsupport::Kwin* kwin;
    static std::string* failed;
    testsupport::TempFile trace{"saver-kwin-trace"};
};

testsupport::Kwin* SaverOnKwinTest::kwin = nullptr;
std::string* SaverOnKwinTest::failed = nullptr;

TEST_F(SaverOnKwinTest, CoversBothOutputsOnTheOneNamedAndEndsWithZeroOnSigterm) {
    for (const char* chosen : {"Virtual-1", "Virtual-0"}) {
        SCOPED_TRACE(chosen);
        auto options = Options({SAVER_EXECUTABLE});
        options.SetEnv["TAVROSAVER_OUTPUT"] = chosen;
        Subprocess saver(options);
        ASSERT_TRUE(WaitForSaver());
        EXPECT_EQ(MainOutputName(trace.Read()), chosen);
        EXPECT_EQ(testsupport::BufferReusedBeforeRelease(trace.Read()), "");
        saver.Signal(SIGTERM);
        EXPECT_EQ(testsupport::SaverExitCode(saver), 0);
    }
}

// As a Plasma user sets it up: swayidle, through kwin's ext-idle-notify, starts the saver once
// the seat has been idle for a second.
TEST_F(SaverOnKwinTest, SwayidleStartsItWhenIdle) {
    std::unique_ptr<Subprocess> swayidle;
    try {
        swayidle = std::make_unique<Subprocess>(
            Options({"swayidle", "-w", "timeout", "1", SAVER_EXECUTABLE}));
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "swayidle cannot run: " << error.what();
    }
    EXPECT_TRUE(WaitForSaver());
    ASSERT_TRUE(swayidle->Running()) << swayidle->Describe();
}

}  // namespace
