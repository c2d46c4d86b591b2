// A real window manager on a test's X server, for the cases that must hold on a desktop as
// well as on a bare server: openbox by default, or any of the managers users run, with its
// panel, each from Debian. It reparents top-level windows into frames of its own, answers
// their full-screen requests and keeps its panels and always-on-top windows where it wants
// them. Started by the constructor, which returns once the manager handles the windows that
// are mapped and its panel is up; stopped when the object goes away.
//
//   testsupport::Xvfb xvfb(800, 600);
//   testsupport::WindowManager wm(xvfb.Display());                     // openbox
//   testsupport::WindowManager xfce(xvfb.Display(), testsupport::Managers::Xfwm4);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Subprocess.h"

namespace testsupport {

// How one desktop's window manager starts, with the panel users see beside it.
struct ManagerKind {
    const char* Name;
    std::vector<std::string> Argv;
    // A program of its own that shows the panel (empty: the manager draws its own bar, or
    // has none). The panel is up once a window that reserves a screen edge or calls itself a
    // dock is shown.
    std::vector<std::string> Panel;
};

namespace Managers {
extern const ManagerKind Openbox, Xfwm4, Marco, Metacity, Mutter, KWin, Awesome, Fvwm, Fluxbox,
    IceWM, I3;
}  // namespace Managers

class WindowManager {
public:
    // openbox. Throws std::runtime_error when it is not up within timeoutMs.
    explicit WindowManager(const std::string& display, int timeoutMs = 10000);
    // The manager of that kind and its panel, on a private D-Bus session and in a home of their
    // own (no user's settings are read, nothing is left behind). Throws std::runtime_error
    // when either is not up within timeoutMs.
    WindowManager(const std::string& display, const ManagerKind& kind, int timeoutMs = 30000);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Why that kind cannot run here (a program missing), or nothing.
    static std::optional<std::string> Unavailable(const ManagerKind& kind);
    // The environment the manager's session runs in (its D-Bus session, home and runtime
    // folder), for programs a test starts on its desktop.
    const std::vector<std::pair<std::string, std::string>>& Environment() const { return env_; }

private:
    void Start(const std::string& display, const ManagerKind& kind, int timeoutMs);
    Subprocess::Options InSession(const std::string& display, std::vector<std::string> argv) const;

    std::string home_;
    std::vector<std::pair<std::string, std::string>> env_;
    std::unique_ptr<Subprocess> bus_;
    std::unique_ptr<Subprocess> process_;
    std::unique_ptr<Subprocess> panel_;
};

}  // namespace testsupport
