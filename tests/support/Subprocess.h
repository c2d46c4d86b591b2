// A child process for tests: started with its own arguments and environment, waited for
// with a deadline, and always gone when the object is. Used for the private X server and
// for end-to-end runs of the program itself.
//
//   testsupport::Subprocess::Options opts;
//   opts.Argv = {"./saver", "/s"};
//   opts.SetEnv["DISPLAY"] = xvfb.Display();
//   testsupport::Subprocess saver(opts);
//   ...
//   auto status = saver.Wait(5000);  // std::nullopt if still running after 5 s
//   ASSERT_TRUE(status && status->Exited && status->Code == 0) << saver.Describe();
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ExitStatus {
    bool Exited = false;  // ended through exit(); Code holds the exit code
    int Code = 0;
    int Signal = 0;  // the signal that ended it, when !Exited
    std::string ToString() const;
};

class Subprocess {
public:
    struct Options {
        // Argv[0] is looked up in PATH unless it contains a '/'.
        std::vector<std::string> Argv;
        // Changes to the parent's environment for the child.
        std::map<std::string, std::string> SetEnv;
        std::vector<std::string> UnsetEnv;
        // Where the child's output goes: empty inherits ours, else the file is created
        // (or truncated). "/dev/null" discards it. The same file for both keeps both
        // streams' lines in the order written.
        std::string StdoutPath;
        std::string StderrPath;
        // Descriptors handed to the child under the same numbers (all others are closed
        // on exec as long as they were opened with O_CLOEXEC).
        std::vector<int> KeepFds;
        // The child gets SIGKILL when the thread that started it ends, so a crashed test
        // leaves nothing behind. Start such children from a thread that outlives them
        // (normally the test's own thread).
        bool DieWithParent = true;
    };

    // Throws std::runtime_error when the program cannot be found or started.
    explicit Subprocess(const Options& options);
    // Stops the child if it still runs (see Stop). Virtual: a SaverProcess may be held as
    // its Subprocess.
    virtual ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    pid_t Pid() const { return pid_; }
    // False once the child has ended (its status is then kept for Wait).
    bool Running();
    // Waits up to timeoutMs (< 0: without limit) for the child to end.
    std::optional<ExitStatus> Wait(int timeoutMs);
    // Sends a signal while the child runs.
    void Signal(int sig);
    // SIGTERM, then SIGKILL if it has not ended after graceMs; returns how it ended.
    ExitStatus Stop(int graceMs = 3000);
    // The command line, for messages.
    std::string Describe() const;

private:
    bool Reap(bool block);

    pid_t pid_ = -1;
    std::vector<std::string> argv_;
    std::optional<ExitStatus> status_;
};

}  // namespace testsupport
