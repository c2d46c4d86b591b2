// A private virtual X server for one test: started on a free display number of its own
// choosing, ready to accept clients when the constructor returns, and stopped (SIGTERM,
// then SIGKILL) when the object goes away.
//
//   testsupport::Xvfb xvfb(800, 600);                          // 24-bit color
//   testsupport::ScopedEnv display("DISPLAY", xvfb.Display());  // for the X11 port in this process
//   testsupport::XClient x(xvfb.Display());                     // to drive and inspect it
//
// No window manager runs on it: top-level windows are plain children of the root window,
// keep the geometry their program gives them, and focus follows the pointer unless a
// program sets it. The server keeps its state when the last client leaves (-noreset).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Subprocess.h"

namespace testsupport {

class Xvfb {
public:
    struct Options {
        int Width = 1280;
        int Height = 1024;
        int Depth = 24;  // 24 gives 32-bit XRGB pixels; 16 gives RGB565
        int StartTimeoutMs = 10000;
        std::vector<std::string> ExtraArgs;  // appended to the server's command line
    };

    Xvfb() : Xvfb(Options{}) {}
    Xvfb(int width, int height, int depth = 24);
    // Throws std::runtime_error (with the server's own messages) when it does not come up
    // within StartTimeoutMs.
    explicit Xvfb(const Options& options);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // The DISPLAY value, e.g. ":3".
    const std::string& Display() const { return display_; }
    int DisplayNumber() const { return number_; }
    int Width() const { return options_.Width; }
    int Height() const { return options_.Height; }
    int Depth() const { return options_.Depth; }
    pid_t Pid() const { return server_ ? server_->Pid() : -1; }
    bool Running() { return server_ && server_->Running(); }
    // What the server printed so far (warnings, errors): for failure messages.
    std::string Log() const;

private:
    Options options_;
    std::string logPath_;
    std::string display_;
    int number_ = -1;
    std::unique_ptr<Subprocess> server_;
};

// A DISPLAY value nobody serves: no server's socket or lock file for its number, which lies
// far above the numbers the tests' servers take.
std::string DeadDisplay();

// Sets (or with std::nullopt removes) an environment variable and puts the old value back
// when it goes away. Not thread-safe, like setenv itself.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace testsupport
