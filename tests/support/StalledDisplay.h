// An X display that takes connections and never answers them: a Unix socket where the X
// server's would be (/tmp/.X11-unix/XN and its abstract twin, which Xlib tries first), with
// nobody reading what a client writes. A client's XOpenDisplay connects, sends its greeting
// and then waits for the server's reply without end, as against a server that is hung.
//
//   testsupport::StalledDisplay stalled;
//   opts.SetEnv["DISPLAY"] = stalled.Display();
//   ASSERT_TRUE(stalled.WaitForClient(5000));  // the client now waits inside Xlib
//
// StalledCompositor is the same for a Wayland client: a socket in a runtime folder of its own
// that takes the connection and never reads the client's first request, so the client waits
// for the answer to its first round trip.
//
//   testsupport::StalledCompositor stalled;
//   opts.SetEnv = stalled.Environment();
//   ASSERT_TRUE(stalled.WaitForClient(5000));
#pragma once

#include <map>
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

class StalledCompositor {
public:
    // Throws std::runtime_error when the folder or the socket cannot be made.
    StalledCompositor();
    ~StalledCompositor();
    StalledCompositor(const StalledCompositor&) = delete;
    StalledCompositor& operator=(const StalledCompositor&) = delete;

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client of this compositor.
    std::map<std::string, std::string> Environment() const;
    const std::string& Socket() const { return socket_; }
    // Whether a client connected within timeoutMs (its connection stays pending, unread).
    bool WaitForClient(int timeoutMs);

private:
    std::string dir_;
    std::string socket_ = "wayland-stalled";
    int fd_ = -1;
};

}  // namespace testsupport
