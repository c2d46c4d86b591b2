// The exit code of a saver a test ended, for tests that expect it to end by itself soon: a
// saver that does not end, or ends by a signal, fails the test and reads as -1, which no
// expected code matches.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "Subprocess.h"

namespace testsupport {

inline int SaverExitCode(Subprocess& saver, int timeoutMs = 10000) {
    const auto status = saver.Wait(timeoutMs);
    if (!status) {
        ADD_FAILURE() << "the saver did not end within " << timeoutMs << " ms";
        return -1;
    }
    EXPECT_TRUE(status->Exited) << status->ToString();
    return status->Exited ? status->Code : -1;
}

struct SignalledExit {
    int Code;      // as SaverExitCode reads it
    long long Ms;  // from the signal to the end, or to the deadline
};

// Sends `signal` to the running saver and reads how it ended, within deadlineMs.
inline SignalledExit EndBySignal(Subprocess& saver, int signal, int deadlineMs) {
    const auto sent = std::chrono::steady_clock::now();
    saver.Signal(signal);
    const int code = SaverExitCode(saver, deadlineMs);
    return {code, std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - sent)
                      .count()};
}

}  // namespace testsupport
