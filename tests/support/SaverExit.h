// The exit code of a saver a test ended, for tests that expect it to end by itself soon: a
// saver that does not end, or ends by a signal, fails the test and reads as -1, which no
// expected code matches.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace testsupport
