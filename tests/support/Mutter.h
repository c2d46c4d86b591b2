// A private headless mutter (GNOME's compositor, no layer shell: full-screen clients are xdg
// toplevels) for one test, with virtual monitors Meta-0, Meta-1, ... side by side: started as
// `nobody` in a runtime folder of its own, on a session bus of its own that our user may
// use too, and ready for clients when the constructor returns. Input goes through its
// RemoteDesktop interface (a pointer and a keyboard of its own seat), monitors are switched
// off through DisplayConfig. mutter offers no screenshot to other programs: tests read the
// client's side of the connection instead.
//
//   if (auto why = testsupport::Mutter::Unavailable()) GTEST_SKIP() << *why;
//   testsupport::Mutter mutter({{1280, 720}, {1280, 720}});
//   options.SetEnv = mutter.Environment();  // for a client
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Subprocess.h"

struct sd_bus;

namespace testsupport {

class NobodyFolder;
class NobodyBus;

class Mutter {
public:
    // Why mutter cannot run here (a program missing), or nothing.
    static std::optional<std::string> Unavailable();

    // Throws std::runtime_error (with mutter's log) when it does not come up in time.
    explicit Mutter(const std::vector<std::pair<int, int>>& monitors, int startTimeoutMs = 20000);
    ~Mutter();
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    // XDG_RUNTIME_DIR, WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS for a client.
    std::map<std::string, std::string> Environment() const;
    // The name of its `number`th monitor, from 0 ("Meta-0").
    static std::string MonitorName(int number);
    // Keeps only the monitor named on, at the layout's corner, as a settings tool would
    // (a laptop undocked); throws std::runtime_error when mutter refuses.
    void KeepOnlyMonitor(const std::string& name);
    // The pointer moved by `dx`, `dy` and a button (an evdev code) pressed and released
    // where it is; a key (an evdev code) pressed and released.
    void MovePointer(double dx, double dy);
    void Click(uint32_t button = 0x110);
    void Tap(uint32_t key);
    // The input session ends (its seat has no pointer or keyboard any more) and a new one
    // starts, as a mouse and keyboard unplugged and plugged in again.
    void ReplugInput();
    bool Running() { return server_ && server_->Running(); }
    std::string Log() const;

private:
    void StartInput();

    std::unique_ptr<NobodyFolder> folder_;
    std::unique_ptr<NobodyBus> bus_;
    std::unique_ptr<Subprocess> server_;
    // Our connection to its bus, which the input session lives as long as.
    sd_bus* client_ = nullptr;
    std::string session_;
    std::vector<std::pair<int, int>> monitors_;
};

}  // namespace testsupport
