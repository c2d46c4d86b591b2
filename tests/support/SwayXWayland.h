// sway, a Wayland compositor, headless, with its XWayland server for X programs: a desktop
// whose window manager handles X windows its own way and takes a while about it. sway will
// not run as root, so it runs as the user nobody, in a runtime folder of its own; its
// XWayland then lets in clients of that user alone, and sway's start lets ours in too. The
// constructor returns once the X display takes clients; the object's end stops sway, and
// XWayland with it.
//
//   testsupport::SwayXWayland sway;                // throws SwayXWayland::Unavailable
//   testsupport::XClient x(sway.Display());
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "Subprocess.h"

namespace testsupport {

class SwayXWayland {
public:
    // sway or XWayland cannot run here; what() says why, for the test's skip.
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit SwayXWayland(int timeoutMs = 15000);
    ~SwayXWayland();
    SwayXWayland(const SwayXWayland&) = delete;
    SwayXWayland& operator=(const SwayXWayland&) = delete;

    // The X display's DISPLAY value.
    const std::string& Display() const { return display_; }

private:
    std::string folder_;
    std::string display_;
    std::unique_ptr<Subprocess> process_;
};

}  // namespace testsupport
