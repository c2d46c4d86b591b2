// The quit signals end the real executable with status 0 whatever state it is in, the X
// server's included: while its connection waits for a server that never answers, while the
// server is stopped under a running saver, while the worker pauses between steps and while
// an error box is up. And a display that never answers ends the start by itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Deadline.h"
#include "SaverProcess.h"
#include "StalledDisplay.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;

constexpr int Width = 1024, Height = 768;
constexpr const char* Title = "TavroSaver01";
constexpr int ReadyDeadlineMs = 15000;
// The program ends within 100 ms of the signal; a loaded machine may take the test longer to
// see it, so the test allows more and prints what it saw.
constexpr int SignalDeadlineMs = 5000;

enum class State { StalledAtStart, ServerStopped, WorkerPausing, ErrorBoxUp };

struct QuitCase {
    const char* Name;
    State When;
    int Signal;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.Name;
}

class QuitSignalTest : public ::testing::TestWithParam<QuitCase> {
protected:
    void TearDown() override {
        if (stopped)
            kill(xvfb->Pid(), SIGCONT);
        saver.reset();
        x.reset();
        xvfb.reset();
    }

    void Start(const std::string& executable, const std::string& display,
               std::map<std::string, std::string> environment = {}) {
        SaverProcess::Options options = SaverProcess::OnDisplay(executable, display);
        options.SetEnv.insert(environment.begin(), environment.end());
        options.EchoErrors = false;
        saver = std::make_unique<SaverProcess>(options);
    }

    void StartServer() {
        xvfb.emplace(Width, Height);
        x.emplace(xvfb->Display());
    }

    // Until the saver's window is up and its first picture shows.
    bool WaitForFirstFrame() {
        return WaitUntil(
            [&] {
                auto window = x->FindTopLevel(Title);
                return window && window->Width == Width && x->GetPixel(x->Root(), 130, 115) != 0;
            },
            ReadyDeadlineMs);
    }

    bool WaitForErrorBox() {
        return WaitUntil(
            [&] {
                auto window = x->FindTopLevel(Title);
                return window && window->Width < Width;
            },
            ReadyDeadlineMs);
    }

    std::optional<testsupport::Xvfb> xvfb;
    std::optional<testsupport::XClient> x;
    std::unique_ptr<SaverProcess> saver;
    bool stopped = false;
};

TEST_P(QuitSignalTest, EndsTheSaverWithStatusZero) {
    const QuitCase& c = GetParam();
    std::optional<testsupport::StalledDisplay> stalled;
    switch (c.When) {
        case State::StalledAtStart:
            stalled.emplace();
            Start(SAVER_EXECUTABLE, stalled->Display());
            ASSERT_TRUE(stalled->WaitForClient(ReadyDeadlineMs)) << "the saver never connected";
            break;
        case State::ServerStopped:
            StartServer();
            Start(SAVER_EXECUTABLE, xvfb->Display());
            ASSERT_TRUE(WaitForFirstFrame()) << "no first frame";
            x.reset();
            ASSERT_EQ(kill(xvfb->Pid(), SIGSTOP), 0);
            stopped = true;
            break;
        case State::WorkerPausing:
            StartServer();
            Start(SAVER_EXECUTABLE, xvfb->Display());
            ASSERT_TRUE(WaitForFirstFrame()) << "no first frame";
            break;
        case State::ErrorBoxUp:
            StartServer();
            Start(SAVER_ERRORBOX_EXECUTABLE, xvfb->Display(), {{"SAVER_TEST_PICTURE", "broken"}});
            ASSERT_TRUE(WaitForErrorBox()) << "no error box";
            break;
    }
    ASSERT_TRUE(saver->Running()) << saver->Errors();

    const auto sent = std::chrono::steady_clock::now();
    saver->Signal(c.Signal);
    auto status = saver->Wait(SignalDeadlineMs);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - sent)
                        .count();
    ASSERT_TRUE(status) << "still running " << SignalDeadlineMs << " ms after the signal";
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 0) << saver->Errors();
    std::cout << c.Name << ": ended " << ms << " ms after the signal\n";
    RecordProperty("EndedAfterMs", static_cast<int>(ms));
}

INSTANTIATE_TEST_SUITE_P(
    States, QuitSignalTest,
    ::testing::Values(QuitCase{"StalledAtStart_SIGTERM", State::StalledAtStart, SIGTERM},
                      QuitCase{"StalledAtStart_SIGINT", State::StalledAtStart, SIGINT},
                      QuitCase{"StalledAtStart_SIGHUP", State::StalledAtStart, SIGHUP},
                      QuitCase{"ServerStopped_SIGTERM", State::ServerStopped, SIGTERM},
                      QuitCase{"ServerStopped_SIGINT", State::ServerStopped, SIGINT},
                      QuitCase{"ServerStopped_SIGHUP", State::ServerStopped, SIGHUP},
                      QuitCase{"WorkerPausing_SIGTERM", State::WorkerPausing, SIGTERM},
                      QuitCase{"WorkerPausing_SIGINT", State::WorkerPausing, SIGINT},
                      QuitCase{"WorkerPausing_SIGHUP", State::WorkerPausing, SIGHUP},
                      QuitCase{"ErrorBoxUp_SIGTERM", State::ErrorBoxUp, SIGTERM},
                      QuitCase{"ErrorBoxUp_SIGINT", State::ErrorBoxUp, SIGINT},
                      QuitCase{"ErrorBoxUp_SIGHUP", State::ErrorBoxUp, SIGHUP}),
    [](const auto& info) { return std::string(info.param.Name); });

// Nobody is there to send a signal: a display that takes the connection and never answers
// ends the start by itself, with a message naming the display.
TEST(StalledDisplayTest, TheStartEndsByItselfWithStatusOneAndAMessage) {
    testsupport::StalledDisplay stalled;
    SaverProcess::Options options = SaverProcess::OnDisplay(SAVER_EXECUTABLE, stalled.Display());
    options.EchoErrors = false;
    SaverProcess saver(options);
    ASSERT_TRUE(stalled.WaitForClient(ReadyDeadlineMs)) << "the saver never connected";
    // Ten seconds of the program's own, and room for a loaded machine.
    auto status = saver.Wait(30000);
    const std::string message = saver.Errors();
    ASSERT_TRUE(status) << "the saver still waits for the display";
    EXPECT_TRUE(status->Exited) << status->ToString();
    EXPECT_EQ(status->Code, 1);
    EXPECT_NE(message.find("\"" + stalled.Display() + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("did not answer"), std::string::npos) << message;
}

}  // namespace
