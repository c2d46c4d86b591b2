// Outputs and seats that come and go, on a compositor that says nothing else about them: the
// tests' own fake compositor, which has no layer shell, configures nothing it was not asked
// for and moves no surface by itself. Whatever the saver does when an output or a seat goes,
// it does from the registry's global_remove alone; the compositor writes down what it is
// asked for, which the cases read: the toplevels and their outputs, the buffers put up (of
// which size, a picture or black), and what the saver gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Deadline.h"
#include "FakeCompositor.h"
#include "SaverExit.h"
#include "SaverProcess.h"

namespace {

using testsupport::FakeCompositor;
using testsupport::SaverProcess;

constexpr int DeadlineMs = 15000;

// The toplevel the saver made full screen on `output` (from `from` on), once it has put up
// a buffer of the output's size there showing `what` ("picture" or "black").
std::optional<int> ShownOn(const FakeCompositor& fake, const std::string& output, int width,
                           int height, const std::string& what, size_t from) {
    std::optional<int> shown;
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + " " + what;
    testsupport::WaitUntil(
        [&] {
            std::vector<int> asked;
            const auto lines = fake.Log();
            for (size_t i = from; i < lines.size() && !shown; ++i) {
                int number = 0;
                char name[64] = {};
                if (std::sscanf(lines[i].c_str(), "set_fullscreen %d %63s", &number, name) == 2 &&
                    output == name)
                    asked.push_back(number);
                for (const int toplevel : asked)
                    if (lines[i] == "commit " + std::to_string(toplevel) + " " + size)
                        shown = toplevel;
            }
            return shown.has_value();
        },
        DeadlineMs, 10);
    return shown;
}

std::string Destroyed(int toplevel) {
    return "destroy toplevel " + std::to_string(toplevel);
}

// The saver on a fake compositor with the outputs and seats a case gives.
class FakeDesktopTest : public ::testing::Test {
protected:
    void Start(const std::vector<FakeCompositor::OfferedOutput>& outputs,
               const std::vector<FakeCompositor::OfferedSeat>& seats,
               bool refuseFullScreen = false) {
        fake_ = std::make_unique<FakeCompositor>(outputs, seats);
        if (refuseFullScreen)
            fake_->RefuseFullScreen();
        saver_ = std::make_unique<SaverProcess>(
            SaverProcess::OnCompositor(SAVER_EXECUTABLE, fake_->Environment()));
    }
    // The saver's window's toplevel, once it shows a picture on OUT-1 and has the pointer
    // of `seat`.
    std::optional<int> Up(const std::string& seat = "seat0") {
        const auto window = ShownOn(*fake_, "OUT-1", 1024, 768, "picture", 0);
        if (!window || !fake_->WaitFor("get_pointer " + seat, 0, DeadlineMs))
            return std::nullopt;
        return window;
    }
    std::string Why() const {
        return saver_->Describe() + "\n" + saver_->Errors() + "\n" + fake_->LogText();
    }
    // A click of the seat's pointer ends the saver with 0: it still takes input, and it did
    // not lose the connection to a protocol error on the way.
    void EndsWithZeroOnAClick(const std::string& seat) {
        EXPECT_TRUE(fake_->Click(seat)) << "the saver has no pointer of " << seat << " bound";
        EXPECT_EQ(testsupport::SaverExitCode(*saver_), 0) << Why();
        EXPECT_EQ(saver_->Errors().find("error"), std::string::npos) << saver_->Errors();
    }

    std::unique_ptr<FakeCompositor> fake_;
    std::unique_ptr<SaverProcess> saver_;  // ended before the compositor goes
};

const std::vector<FakeCompositor::OfferedOutput> TwoOutputs = {{"OUT-1", 1024, 768},
                                                               {"OUT-2", 800, 600}};
const std::vector<FakeCompositor::OfferedOutput> OneOutput = {{"OUT-1", 1024, 768}};

TEST_F(FakeDesktopTest, TheWindowMovesToTheOutputLeftWhenItsOwnGoes) {
    Start(TwoOutputs, {{"seat0", true, true}});
    const auto window = Up();
    ASSERT_TRUE(window) << "the saver's window never showed on OUT-1\n" << Why();
    ASSERT_TRUE(ShownOn(*fake_, "OUT-2", 800, 600, "black", 0)) << Why();

    const size_t mark = fake_->Mark();
    fake_->RemoveOutput("OUT-1");
    EXPECT_TRUE(ShownOn(*fake_, "OUT-2", 800, 600, "picture", mark))
        << "the saver's window was not laid out on OUT-2\n"
        << Why();
    EXPECT_TRUE(fake_->WaitFor(Destroyed(*window), mark, DeadlineMs)) << Why();
    EXPECT_TRUE(fake_->WaitFor("release output OUT-1", mark, DeadlineMs)) << Why();
    EndsWithZeroOnAClick("seat0");
}

TEST_F(FakeDesktopTest, ACoverGoesWithItsOutputAndTheWindowStays) {
    Start(TwoOutputs, {{"seat0", true, true}});
    const auto window = Up();
    const auto cover = ShownOn(*fake_, "OUT-2", 800, 600, "black", 0);
    ASSERT_TRUE(window && cover) << Why();

    const size_t mark = fake_->Mark();
    fake_->RemoveOutput("OUT-2");
    EXPECT_TRUE(fake_->WaitFor(Destroyed(*cover), mark, DeadlineMs))
        << "the cover stayed on the output that went\n"
        << Why();
    EXPECT_TRUE(fake_->WaitFor("release output OUT-2", mark, DeadlineMs)) << Why();
    // Still there, still drawing.
    const size_t after = fake_->Mark();
    EXPECT_TRUE(fake_->WaitFor("commit " + std::to_string(*window) + " 1024x768 picture", after,
                               DeadlineMs))
        << Why();
    EXPECT_FALSE(fake_->WaitFor(Destroyed(*window), mark, 0)) << Why();
    EndsWithZeroOnAClick("seat0");
}

// A second mouse's seat comes, the first seat goes (a docking station's own seat, a
// multi-seat set-up changed): the new seat's pointer ends the saver, and what the saver had
// of the old one is given back.
TEST_F(FakeDesktopTest, ASeatThatComesTakesOverFromOneThatGoes) {
    Start(OneOutput, {{"seat0", true, true}});
    ASSERT_TRUE(Up()) << Why();

    fake_->AddSeat({"seat1", true, false});
    ASSERT_TRUE(fake_->WaitFor("get_pointer seat1", 0, DeadlineMs)) << Why();
    const size_t mark = fake_->Mark();
    fake_->RemoveSeat("seat0");
    for (const char* line :
         {"release pointer seat0", "release keyboard seat0", "release seat seat0"})
        EXPECT_TRUE(fake_->WaitFor(line, mark, DeadlineMs)) << line << "\n" << Why();
    EndsWithZeroOnAClick("seat1");
}

// A mouse unplugged and plugged in again: the seat's capabilities go to 0 and back.
TEST_F(FakeDesktopTest, APointerThatGoesAndComesBackEndsTheSaver) {
    Start(OneOutput, {{"seat0", true, false}});
    ASSERT_TRUE(Up()) << Why();

    size_t mark = fake_->Mark();
    fake_->SetCapabilities("seat0", false, false);
    ASSERT_TRUE(fake_->WaitFor("release pointer seat0", mark, DeadlineMs)) << Why();
    mark = fake_->Mark();
    fake_->SetCapabilities("seat0", true, false);
    ASSERT_TRUE(fake_->WaitFor("get_pointer seat0", mark, DeadlineMs)) << Why();
    EndsWithZeroOnAClick("seat0");
}

// A compositor that will not give full screen (it configures the toplevel without it) is
// asked again a few times, not once for every configure it answers with, and the saver
// draws where it is put.
TEST_F(FakeDesktopTest, ACompositorThatRefusesFullScreenIsAskedAFewTimesOnly) {
    Start(OneOutput, {{"seat0", true, false}}, true);
    ASSERT_TRUE(fake_->WaitFor("commit 1 1024x768 picture", 0, DeadlineMs)) << Why();
    // Round trips, each of which would carry one more ask if the saver asked without end.
    for (int i = 0; i < 6; ++i) {
        const int ping = fake_->Ping();
        ASSERT_TRUE(fake_->WaitFor("pong " + std::to_string(ping), 0, DeadlineMs)) << Why();
    }
    const auto lines = fake_->Log();
    // Once as it maps, and three times more.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "set_fullscreen 1 OUT-1"), 4) << Why();
    EndsWithZeroOnAClick("seat0");
}

}  // namespace
