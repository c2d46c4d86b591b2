// A private weston for one test, headless, drawing with pixman: started as `nobody` in a
// runtime folder of its own, with one output of the size asked for, and ready for clients
// when the constructor returns. weston has no layer shell: a full-screen client is an
// xdg toplevel it makes full screen.
//
//   if (auto why = testsupport::Weston::Unavailable()) GTEST_SKIP() << *why;
//   testsupport::Weston weston(1024, 768);   // throws std::runtime_error if it cannot start
//   options.SetEnv = weston.Environment();   // for a client
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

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
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client of this compositor.
    std::map<std::string, std::string> Environment() const;
    std::string Log() const;

private:
    // Given back after the server has ended.
    std::unique_ptr<NobodyFolder> folder_;
    std::unique_ptr<Subprocess> server_;
};

}  // namespace testsupport
