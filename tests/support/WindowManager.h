// A real window manager (openbox, from Debian) on a test's X server, for the cases that
// must hold on a desktop as well as on a bare server: it reparents top-level windows into
// frames of its own and answers their full-screen requests. Started by the constructor,
// which returns once the manager frames the windows that are mapped; stopped when the
// object goes away.
//
//   testsupport::Xvfb xvfb(800, 600);
//   testsupport::WindowManager wm(xvfb.Display());
#pragma once

#include <memory>
#include <string>

#include "Subprocess.h"

namespace testsupport {

class WindowManager {
public:
    // Throws std::runtime_error when it is not up within timeoutMs.
    explicit WindowManager(const std::string& display, int timeoutMs = 10000);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    std::unique_ptr<Subprocess> process_;
};

}  // namespace testsupport
