// A private KDE Plasma compositor (kwin_wayland, virtual backend) for one test, with outputs
// Virtual-0, Virtual-1, ... side by side, each of the size asked for in logical units and
// drawn at the scale asked for: started as `nobody` in a runtime folder of its own, on a
// session bus of its own, rendering in software, and ready for clients and screenshots when
// the constructor returns. Debian's binary carries file capabilities, which a process whose
// privileges were dropped may not take on at exec: a copy without them runs instead.
//
// The pointer is kwin's fake input, which kwin lends only to clients whose executable it can
// read, so a small program of ours (KwinFakeInput.cpp) drives it as nobody; screenshots come
// from kwin's ScreenShot2 on the session bus, in real pixels.
//
//   if (auto why = testsupport::Kwin::Unavailable()) GTEST_SKIP() << *why;
//   testsupport::Kwin kwin(1280, 720, 2);
//   options.SetEnv = kwin.Environment();  // for a client
//   kwin.MoveTo(640, 360);
//   testsupport::Shot shot = kwin.Screenshot("Virtual-0");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Subprocess.h"
#include "Sway.h"

struct sd_bus;

namespace testsupport {

class NobodyBus;
class NobodyFolder;

class Kwin {
public:
    // Why kwin cannot run here (a program missing), or nothing.
    static std::optional<std::string> Unavailable();
    // Why a test cannot move or press kwin's pointer here (the fake-input client was not
    // built), or nothing.
    static std::optional<std::string> InputUnavailable();

    // Each output `width` x `height` logical units, `scale` real pixels to the unit. Throws
    // std::runtime_error (with kwin's log) when it does not come up in time.
    Kwin(int width, int height, int outputs, double scale = 1, int startTimeoutMs = 30000);
    ~Kwin();
    Kwin(const Kwin&) = delete;
    Kwin& operator=(const Kwin&) = delete;

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client.
    std::map<std::string, std::string> Environment() const;
    // The pointer at (`x`, `y`) of the layout of all outputs, in logical units; a button (an
    // evdev code) pressed and released where it is. Each returns once kwin has handled it;
    // throws std::runtime_error when that fails.
    void MoveTo(int x, int y);
    void Click(uint32_t button = 0x110);
    // The pointer unplugged and plugged in again: its program ended, so kwin's seat loses
    // its pointer, and started anew. Throws std::runtime_error when kwin lends it no input.
    void ReplugPointer(int deadlineMs = 10000);
    // The output's pixels now, in real pixels; throws std::runtime_error when kwin gives none.
    Shot Screenshot(const std::string& output) const;
    bool Running() { return server_ && server_->Running(); }
    std::string Log() const;

private:
    void StartInput(int deadlineMs);
    void Drive(const std::string& action);
    // Everything ended, the pointer's program first and the bus last.
    void Release();

    std::unique_ptr<NobodyFolder> folder_;
    std::unique_ptr<NobodyBus> bus_;
    std::unique_ptr<Subprocess> server_;
    sd_bus* client_ = nullptr;
    std::string fakeInput_;
    // The pointer's program and our end of the socket that carries its actions and answers.
    std::unique_ptr<Subprocess> input_;
    int pointer_ = -1;
};

}  // namespace testsupport
