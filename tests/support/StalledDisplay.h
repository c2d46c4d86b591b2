// An X display that takes connections and never answers them: a Unix socket where the X
// server's would be (/tmp/.X11-unix/XN and its abstract twin, which Xlib tries first), with
// nobody reading what a client writes. A client's XOpenDisplay connects, sends its greeting
// and then waits for the server's reply without end, as against a server that is hung.
//
//   testsupport::StalledDisplay stalled;
//   opts.SetEnv["DISPLAY"] = stalled.Display();
//   ASSERT_TRUE(stalled.WaitForClient(5000));  // the client now waits inside Xlib
#pragma once

#include <string>

namespace testsupport {

class StalledDisplay {
public:
    // Takes a free display number far above the ones Xvfb picks; throws std::runtime_error
    // when there is none.
    StalledDisplay();
    ~StalledDisplay();
    StalledDisplay(const StalledDisplay&) = delete;
    StalledDisplay& operator=(const StalledDisplay&) = delete;

    const std::string& Display() const { return display_; }
    // Whether a client connected within timeoutMs (its connection stays pending, unread).
    bool WaitForClient(int timeoutMs);

private:
    std::string display_;
    std::string path_;
    int pathFd_ = -1;
    int abstractFd_ = -1;
};

}  // namespace testsupport
