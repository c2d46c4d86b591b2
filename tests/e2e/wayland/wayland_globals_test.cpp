// Outputs and seats that come and go, on a compositor that says nothing else about them: the
// tests' own fake compositor, which has no layer shell, configures nothing it was not asked
// for and moves no surface by itself. Whatever the saver does when an output or a seat goes,
// it does from the registry's global_remove alone; the compositor writes down what it is
// asked for, which the cases read: the toplevels and their outputs, the buffers put up (of
// which size, a picture or black), and what the saver gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Deadline.h"
#include "FakeCompositor.h"
#include "SaverExit.h"
#include "Subprocess.h"
#include "TempFile.h"

namespace {

using testsupport::FakeCompositor;
using testsupport::Subprocess;

constexpr int DeadlineMs = 15000;

Subprocess::Options SaverOn(const FakeCompositor& fake, const std::string& errors) {
    Subprocess::Options options;
    options.Argv = {SAVER_EXECUTABLE};
    options.SetEnv = fake.Environment();
    options.StderrPath = errors;
    options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
    return options;
}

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

// A click of the seat's pointer ends the saver with 0: it still takes input, and it did not
// lose the connection to a protocol error on the way.
void EndsWithZeroOnAClick(FakeCompositor& fake, const std::string& seat, Subprocess& saver,
                          const testsupport::TempFile& errors) {
    EXPECT_TRUE(fake.Click(seat)) << "the saver has no pointer of " << seat << " bound";
    EXPECT_EQ(testsupport::SaverExitCode(saver), 0) << errors.Read() << "\n" << fake.LogText();
    EXPECT_EQ(errors.Read().find("error"), std::string::npos) << errors.Read();
}

const std::vector<FakeCompositor::OutputSpec> TwoOutputs = {{"OUT-1", 1024, 768},
                                                            {"OUT-2", 800, 600}};

TEST(OutputGoesTest, TheWindowMovesToTheOutputLeftWhenItsOwnGoes) {
    FakeCompositor fake(TwoOutputs, {{"seat0", true, true}});
    testsupport::TempFile errors{"saver-globals-stderr"};
    Subprocess saver(SaverOn(fake, errors.Path()));
    const auto window = ShownOn(fake, "OUT-1", 1024, 768, "picture", 0);
    ASSERT_TRUE(window) << "the saver's window never showed on OUT-1\n"
                        << saver.Describe() << "\n"
                        << errors.Read() << fake.LogText();
    ASSERT_TRUE(ShownOn(fake, "OUT-2", 800, 600, "black", 0)) << fake.LogText();

    const size_t mark = fake.Mark();
    fake.RemoveOutput("OUT-1");
    EXPECT_TRUE(ShownOn(fake, "OUT-2", 800, 600, "picture", mark))
        << "the saver's window was not laid out on OUT-2\n"
        << fake.LogText();
    EXPECT_TRUE(fake.WaitFor(Destroyed(*window), mark, DeadlineMs)) << fake.LogText();
    EXPECT_TRUE(fake.WaitFor("release output OUT-1", mark, DeadlineMs)) << fake.LogText();
    EndsWithZeroOnAClick(fake, "seat0", saver, errors);
}

TEST(OutputGoesTest, ACoverGoesWithItsOutputAndTheWindowStays) {
    FakeCompositor fake(TwoOutputs, {{"seat0", true, true}});
    testsupport::TempFile errors{"saver-globals-stderr"};
    Subprocess saver(SaverOn(fake, errors.Path()));
    const auto window = ShownOn(fake, "OUT-1", 1024, 768, "picture", 0);
    const auto cover = ShownOn(fake, "OUT-2", 800, 600, "black", 0);
    ASSERT_TRUE(window && cover) << saver.Describe() << "\n" << errors.Read() << fake.LogText();

    const size_t mark = fake.Mark();
    fake.RemoveOutput("OUT-2");
    EXPECT_TRUE(fake.WaitFor(Destroyed(*cover), mark, DeadlineMs))
        << "the cover stayed on the output that went\n"
        << fake.LogText();
    EXPECT_TRUE(fake.WaitFor("release output OUT-2", mark, DeadlineMs)) << fake.LogText();
    // Still there, still drawing.
    const size_t after = fake.Mark();
    EXPECT_TRUE(
        fake.WaitFor("commit " + std::to_string(*window) + " 1024x768 picture", after, DeadlineMs))
        << fake.LogText();
    EXPECT_FALSE(fake.WaitFor(Destroyed(*window), mark, 0)) << fake.LogText();
    EndsWithZeroOnAClick(fake, "seat0", saver, errors);
}

const std::vector<FakeCompositor::OutputSpec> OneOutput = {{"OUT-1", 1024, 768}};

// A second mouse's seat comes, the first seat goes (a docking station's own seat, a
// multi-seat set-up changed): the new seat's pointer ends the saver, and what the saver had
// of the old one is given back.
TEST(SeatsTest, ASeatThatComesTakesOverFromOneThatGoes) {
    FakeCompositor fake(OneOutput, {{"seat0", true, true}});
    testsupport::TempFile errors{"saver-globals-stderr"};
    Subprocess saver(SaverOn(fake, errors.Path()));
    ASSERT_TRUE(ShownOn(fake, "OUT-1", 1024, 768, "picture", 0)) << saver.Describe() << "\n"
                                                                 << errors.Read() << fake.LogText();
    ASSERT_TRUE(fake.WaitFor("get_pointer seat0", 0, DeadlineMs)) << fake.LogText();

    fake.AddSeat({"seat1", true, false});
    ASSERT_TRUE(fake.WaitFor("get_pointer seat1", 0, DeadlineMs)) << fake.LogText();
    const size_t mark = fake.Mark();
    fake.RemoveSeat("seat0");
    for (const char* line :
         {"release pointer seat0", "release keyboard seat0", "release seat seat0"})
        EXPECT_TRUE(fake.WaitFor(line, mark, DeadlineMs)) << line << "\n" << fake.LogText();
    EndsWithZeroOnAClick(fake, "seat1", saver, errors);
}

// A mouse unplugged and plugged in again: the seat's capabilities go to 0 and back.
TEST(SeatsTest, APointerThatGoesAndComesBackEndsTheSaver) {
    FakeCompositor fake(OneOutput, {{"seat0", true, false}});
    testsupport::TempFile errors{"saver-globals-stderr"};
    Subprocess saver(SaverOn(fake, errors.Path()));
    ASSERT_TRUE(ShownOn(fake, "OUT-1", 1024, 768, "picture", 0)) << saver.Describe() << "\n"
                                                                 << errors.Read() << fake.LogText();
    ASSERT_TRUE(fake.WaitFor("get_pointer seat0", 0, DeadlineMs)) << fake.LogText();

    size_t mark = fake.Mark();
    fake.SetCapabilities("seat0", false, false);
    ASSERT_TRUE(fake.WaitFor("release pointer seat0", mark, DeadlineMs)) << fake.LogText();
    mark = fake.Mark();
    fake.SetCapabilities("seat0", true, false);
    ASSERT_TRUE(fake.WaitFor("get_pointer seat0", mark, DeadlineMs)) << fake.LogText();
    EndsWithZeroOnAClick(fake, "seat0", saver, errors);
}

// A compositor that will not give full screen (it configures the toplevel without it) is
// asked again a few times, not once for every configure it answers with, and the saver
// draws where it is put.
TEST(FullScreenRefusedTest, TheSaverAsksAFewTimesOnlyAndStillRuns) {
    FakeCompositor fake(OneOutput, {{"seat0", true, false}});
    fake.RefuseFullScreen();
    testsupport::TempFile errors{"saver-globals-stderr"};
    Subprocess saver(SaverOn(fake, errors.Path()));
    ASSERT_TRUE(fake.WaitFor("commit 1 1024x768 picture", 0, DeadlineMs))
        << saver.Describe() << "\n"
        << errors.Read() << fake.LogText();
    // Round trips, each of which would carry one more ask if the saver asked without end.
    for (int i = 0; i < 6; ++i) {
        const int ping = fake.Ping();
        ASSERT_TRUE(fake.WaitFor("pong " + std::to_string(ping), 0, DeadlineMs)) << fake.LogText();
    }
    const auto lines = fake.Log();
    // Once as it maps, and three times more.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "set_fullscreen 1 OUT-1"), 4)
        << fake.LogText();
    EndsWithZeroOnAClick(fake, "seat0", saver, errors);
}

}  // namespace
