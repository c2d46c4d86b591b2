// The real executable on a private headless cage with two outputs, the kiosk compositor that
// sizes every toplevel to the whole layout (2560 x 720) and stacks the newest on top: the
// saver lays itself out on the part over its output, at that output's size, and the rest of
// the layout is black, its window above everything of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Cage.h"
#include "Deadline.h"
#include "OutputLooks.h"
#include "SaverExit.h"
#include "SaverProcess.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;

constexpr int Width = 1280, Height = 720;

// The status line laid out for the output's size: at its bottom, and its text centred on it
// (not on a part of the picture stretched over both outputs).
constexpr e2e::StatusLineRule StatusLine{.BottomRows = 40,
                                         .Across = 2 * 240,
                                         .AtLeast = 100,
                                         .NoneBeside = true,
                                         .Width = Width,
                                         .Height = Height};

class SaverOnCageTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    static void SetUpTestSuite() {
        if (testsupport::Cage::Unavailable())
            return;
        try {
            cage = new testsupport::Cage(2);
        } catch (const std::runtime_error& error) {
            failed = new std::string(error.what());
        }
    }
    static void TearDownTestSuite() {
        delete cage;
        cage = nullptr;
        delete failed;
        failed = nullptr;
    }
    void SetUp() override {
        if (auto why = testsupport::Cage::Unavailable())
            GTEST_SKIP() << *why;
        if (!cage)
            GTEST_SKIP() << "cage cannot run here: " << (failed ? *failed : "");
    }

    static testsupport::Cage* cage;
    static std::string* failed;
};

testsupport::Cage* SaverOnCageTest::cage = nullptr;
std::string* SaverOnCageTest::failed = nullptr;

TEST_P(SaverOnCageTest, ShowsOnItsOutputAtItsSizeAndCoversTheOther) {
    const auto [main, other] = GetParam();
    SaverProcess::Options options =
        SaverProcess::OnCompositor(SAVER_EXECUTABLE, cage->Environment());
    options.SetEnv["TAVROSAVER_OUTPUT"] = main;
    SaverProcess saver(options);
    std::optional<testsupport::Shot> onMain, onOther;
    EXPECT_TRUE(WaitUntil(
        [&] {
            onMain = e2e::Look(*cage, main);
            onOther = e2e::Look(*cage, other);
            return onMain && e2e::ShowsTheStatusLine(*onMain, StatusLine) && onOther &&
                   e2e::AllBlack(*onOther);
        },
        20000, 50))
        << main << " shows " << e2e::Describe(onMain, StatusLine) << "; " << other << " shows "
        << e2e::Describe(onOther, StatusLine) << "\n"
        << saver.Describe() << "\n"
        << saver.Errors();
    // cage gives clients no virtual input: the session's signal ends it.
    saver.Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(saver), 0) << saver.Errors();
}

INSTANTIATE_TEST_SUITE_P(Outputs, SaverOnCageTest,
                         ::testing::Values(std::make_pair("HEADLESS-1", "HEADLESS-2"),
                                           std::make_pair("HEADLESS-2", "HEADLESS-1")),
                         [](const auto& info) {
                             return std::string(info.param.first).substr(9) == "1" ? "OnTheFirst"
                                                                                   : "OnTheSecond";
                         });

}  // namespace
