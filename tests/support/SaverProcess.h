// The real saver as the end-to-end and desktop tests start it: its executable with the
// arguments and environment a test gives, waited for with a deadline (Subprocess's Wait),
// what it writes to standard error kept for the test to read, and stopped when the object
// goes, so no test leaves a saver behind, not even one that fails half-way.
//
//   testsupport::SaverProcess saver(SaverProcess::OnDisplay(SAVER_EXECUTABLE, display, {"/s"}));
//   ...
//   EXPECT_EQ(testsupport::SaverExitCode(saver), 1);
//   EXPECT_NE(saver.Errors().find("cannot open the X display"), std::string::npos);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Subprocess.h"
#include "TempFile.h"

namespace testsupport {

// The file that keeps the saver's standard error: a base of SaverProcess ahead of Subprocess,
// so it is there before the saver starts and still there while it is stopped.
class SaverErrorsFile {
protected:
    TempFile errors_{"saver-stderr"};
};

class SaverProcess : private SaverErrorsFile, public Subprocess {
public:
    struct Options {
        std::string Program;  // the saver's executable
        std::vector<std::string> Arguments;
        // Changes to the test's environment for the saver.
        std::map<std::string, std::string> SetEnv;
        std::vector<std::string> UnsetEnv;
        // The saver run by another program: its command line comes first, then the saver's
        // ("strace", "-f", ..., or "sh", "-c", "ulimit -v 204800 && exec \"$0\"").
        std::vector<std::string> Wrapper;
        // Where standard output goes: empty inherits the test's, "/dev/null" discards it.
        std::string StdoutPath;
        // Whether what the saver wrote to standard error (a sanitizer's report, say) goes to
        // the test's log once the saver has ended, as it would had the saver written there.
        // Off where a test provokes messages a reader of the log need not see.
        bool EchoErrors = true;
    };

    // The saver `program` on the X display `display` with `arguments`, as a user starts it.
    static Options OnDisplay(const std::string& program, const std::string& display,
                             std::vector<std::string> arguments = {});

    // Throws std::runtime_error when the saver cannot be started.
    explicit SaverProcess(const Options& options);
    // Stops the saver if it still runs (SIGTERM, then SIGKILL), then echoes its errors.
    ~SaverProcess() override;

    // All the saver has written to standard error so far.
    std::string Errors() const { return errors_.Read(); }

private:
    bool echoErrors_;
};

}  // namespace testsupport
