// A private weston for one test, headless, drawing with pixman: started as `nobody` in a
// runtime folder of its own, with one output of the size asked for, and ready for clients
// when the constructor returns. weston has no layer shell: a full-screen client is an
// xdg toplevel it makes full screen.
//
//   if (auto why = testsupport::Weston::Unavailable()) GTEST_SKIP() << *why;
//   testsupport::Weston weston(1024, 768);   // throws std::runtime_error if it cannot start
//   options.SetEnv = weston.Environment();   // for a client
//
// Or on an X server, one X window per output ("Weston Compositor - screen0", ...), where an
// output goes when its window is closed (WM_DELETE_WINDOW) and what it shows is read from
// the window's pixels:
//
//   testsupport::Weston weston(testsupport::Weston::OnX{xvfb.Display(), 2, 1024, 768});
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Subprocess.h"

namespace testsupport {

class NobodyFolder;

class Weston {
public:
    // Why weston cannot run here, or nothing.
    static std::optional<std::string> Unavailable();

    // Throws std::runtime_error (with weston's log) when it does not take clients within the
    // deadline.
    Weston(int width, int height, int startTimeoutMs = 15000);
    // weston's X11 backend on `Display`: `Outputs` outputs of `Width` x `Height`.
    struct OnX {
        std::string Display;
        int Outputs = 1;
        int Width = 1024;
        int Height = 768;
    };
    explicit Weston(const OnX& on, int startTimeoutMs = 15000);
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client of this compositor.
    std::map<std::string, std::string> Environment() const;
    std::string Log() const;

private:
    // Starts weston with those arguments after its common ones and waits for its socket.
    void Start(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, int startTimeoutMs);

    // Given back after the server has ended.
    std::unique_ptr<NobodyFolder> folder_;
    std::unique_ptr<Subprocess> server_;
};

}  // namespace testsupport
