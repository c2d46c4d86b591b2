// The saver's process as the end-to-end tests start it, with a shell standing in for the
// saver: the command line and environment it gets, what it writes to standard error kept
// and echoed to the test's log, and nothing left running once the object has gone.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>

#include <string>

#include "Deadline.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "Subprocess.h"
#include "TempFile.h"

namespace {

using testsupport::SaverProcess;

constexpr int DeadlineMs = 10000;

SaverProcess::Options Shell(const std::string& script) {
    SaverProcess::Options options;
    options.Program = "/bin/sh";
    options.Arguments = {"-c", script, "saver"};
    return options;
}

TEST(SaverProcessTest, TheSaverGetsItsArgumentsAndEnvironmentAndItsErrorsAreKept) {
    SaverProcess::Options options = Shell("echo \"$0 $SAVER_WORD ${HOME-unset}\" >&2; exit 3");
    options.SetEnv["SAVER_WORD"] = "given";
    options.UnsetEnv = {"HOME"};
    options.EchoErrors = false;
    SaverProcess saver(options);
    EXPECT_EQ(testsupport::SaverExitCode(saver, DeadlineMs), 3);
    EXPECT_EQ(saver.Errors(), "saver given unset\n");
}

// The wrapper's command line comes first; the saver's follows as the wrapper's arguments.
TEST(SaverProcessTest, AWrapperRunsTheSaver) {
    SaverProcess::Options options = Shell("echo \"$0\" >&2");
    options.Wrapper = {"sh", "-c", "echo wrapped >&2 && exec \"$0\" \"$@\""};
    options.EchoErrors = false;
    SaverProcess saver(options);
    EXPECT_EQ(testsupport::SaverExitCode(saver, DeadlineMs), 0);
    EXPECT_EQ(saver.Errors(), "wrapped\nsaver\n");
}

// A test that fails half-way leaves no saver behind, and its log shows what the saver said.
TEST(SaverProcessTest, TheSaverEndsWithTheObjectAndItsErrorsGoToTheLog) {
    pid_t pid = 0;
    ::testing::internal::CaptureStderr();
    {
        SaverProcess saver(Shell("echo started >&2; exec sleep 600"));
        pid = saver.Pid();
        // Not an ASSERT: the log is still being captured.
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return saver.Errors() == "started\n"; }, DeadlineMs));
        EXPECT_TRUE(saver.Running());
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kill(pid, 0), -1) << "the saver still runs";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_NE(log.find("started\n"), std::string::npos) << log;
}

// A log of both, as the install and daemon tests keep it: every line in the order written,
// none written over by the other stream's.
TEST(SubprocessTest, StandardOutputAndErrorToOneFileKeepEveryLine) {
    const testsupport::TempFile log("subprocess-log");
    testsupport::Subprocess::Options options;
    options.Argv = {"/bin/sh", "-c", "echo out; echo err >&2; echo out2; echo err2 >&2"};
    options.StdoutPath = options.StderrPath = log.Path();
    testsupport::Subprocess child(options);
    const auto status = child.Wait(DeadlineMs);
    ASSERT_TRUE(status && status->Exited && status->Code == 0) << child.Describe();
    EXPECT_EQ(log.Read(), "out\nerr\nout2\nerr2\n");
}

TEST(SaverProcessTest, AProgramThatIsNotThereDoesNotStart) {
    SaverProcess::Options options;
    options.Program = "/nonexistent/saver";
    EXPECT_THROW(SaverProcess saver(options), std::runtime_error);
}

}  // namespace
