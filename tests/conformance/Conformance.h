// The fixture of the conformance cases, which each port's driver file instantiates:
//
//   INSTANTIATE_TEST_SUITE_P(X11, Conformance, ::testing::Values(PortUnderTest{"X11", X11}),
//                            PortName);
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Loop.h"
#include "PortDriver.h"

namespace conformance {

class Conformance : public ::testing::TestWithParam<PortUnderTest> {
protected:
    void SetUp() override;
    void TearDown() override { Release(); }
    // Gives the case's platform back before its end (a case that makes its own).
    void Release();

    PortDriver& Driver() { return *driver_; }
    platform::Platform& Port() { return *platform_; }
    Loop& Events() { return *loop_; }

    // The full-screen window, once the main monitor shows it all in `rgb`; the case has
    // failed when it does not.
    std::unique_ptr<platform::Window> Shown(uint32_t rgb);

private:
    PortDriver* driver_ = nullptr;
    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<Loop> loop_;
};

inline std::string PortName(const ::testing::TestParamInfo<PortUnderTest>& info) {
    return info.param.Name;
}

}  // namespace conformance
