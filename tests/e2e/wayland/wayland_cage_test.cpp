// The real executable on a private headless cage with two outputs, the kiosk compositor that
// sizes every toplevel to the whole layout (2560 x 720) and stacks the newest on top: the
// saver lays itself out on the part over its output, at that output's size, and the rest of
// the layout is black, its window above everything of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Cage.h"
#include "Deadline.h"
#include "SaverExit.h"
#include "Subprocess.h"
#include "TempFile.h"

namespace {

using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1280, Height = 720;
constexpr uint32_t Black = 0x000000, Silver = 0xC0C0C0;

std::optional<testsupport::Shot> Look(const testsupport::Cage& cage, const std::string& output) {
    try {
        return cage.Screenshot(output);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// The status line laid out for the output's size: at its bottom, and its text centred on it
// (not on a part of the picture stretched over both outputs).
bool ShowsTheStatusLine(const testsupport::Shot& shot) {
    constexpr int Band = 40, Centre = 240;
    return shot.Width == Width && shot.Height == Height &&
           shot.Count(Silver, Width / 2 - Centre, Height - Band, 2 * Centre, Band) >= 100 &&
           shot.Count(Silver, 0, Height - Band, Width / 2 - Centre, Band) == 0 &&
           shot.Count(Silver, Width / 2 + Centre, Height - Band, Width / 2 - Centre, Band) == 0;
}

bool AllBlack(const testsupport::Shot& shot) {
    return shot.Count(Black, 0, 0, shot.Width, shot.Height) == shot.Width * shot.Height;
}

std::string Describe(const std::optional<testsupport::Shot>& shot) {
    if (!shot)
        return "no picture";
    std::ostringstream text;
    text << shot->Width << "x" << shot->Height
         << (ShowsTheStatusLine(*shot) ? ", the status line centred at the bottom"
             : AllBlack(*shot)         ? ", all black"
                                       : ", neither the saver laid out for it nor black");
    return text.str();
}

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
    testsupport::TempFile errors("saver-cage-stderr");
    Subprocess::Options options;
    options.Argv = {SAVER_EXECUTABLE};
    options.SetEnv = cage->Environment();
    options.SetEnv["TAVROSAVER_OUTPUT"] = main;
    options.StderrPath = errors.Path();
    options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
    Subprocess saver(options);
    std::optional<testsupport::Shot> onMain, onOther;
    EXPECT_TRUE(WaitUntil(
        [&] {
            onMain = Look(*cage, main);
            onOther = Look(*cage, other);
            return onMain && ShowsTheStatusLine(*onMain) && onOther && AllBlack(*onOther);
        },
        20000, 50))
        << main << " shows " << Describe(onMain) << "; " << other << " shows " << Describe(onOther)
        << "\n"
        << saver.Describe() << "\n"
        << errors.Read();
    // cage gives clients no virtual input: the session's signal ends it.
    saver.Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(saver), 0) << errors.Read();
}

INSTANTIATE_TEST_SUITE_P(Outputs, SaverOnCageTest,
                         ::testing::Values(std::make_pair("HEADLESS-1", "HEADLESS-2"),
                                           std::make_pair("HEADLESS-2", "HEADLESS-1")),
                         [](const auto& info) {
                             return std::string(info.param.first).substr(9) == "1" ? "OnTheFirst"
                                                                                   : "OnTheSecond";
                         });

}  // namespace
