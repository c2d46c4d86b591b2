// A private sway for one test, headless (no GPU, no input devices): started as `nobody`, as
// sway will not run as root, in a runtime folder of its own, and ready for clients when the
// constructor returns. Its outputs are HEADLESS-1, HEADLESS-2, ... side by side, each of the
// size asked for. Screenshots come from grim.
//
// On an X display instead, its outputs X11-1, X11-2, ... are windows there, which can be
// closed as a monitor is unplugged: sway on its own can only add outputs, and this one cannot
// switch one off.
//
// With XWayland it is also an X desktop whose window manager handles X windows its own way
// and takes a while about it: XWayland lets in clients of nobody alone, and sway's start
// lets ours in too; the constructor returns once the X display takes clients.
//
//   if (auto why = testsupport::Sway::Unavailable()) GTEST_SKIP() << *why;
//   testsupport::Sway sway({{1280, 720}, {1280, 720}});
//   options.SetEnv = sway.Environment();  // for a client
//   testsupport::Shot shot = sway.Screenshot("HEADLESS-1");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Subprocess.h"

namespace testsupport {

class NobodyFolder;

// An output's pixels as 0x00RRGGBB.
struct Shot {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    // How many pixels of the rectangle are `color`.
    int Count(uint32_t color, int left, int top, int width, int height) const;
};

// The output's pixels now (all outputs as laid out when none is named) on the wlroots
// compositor `environment` names, through grim, which writes them to `file` on the way;
// throws std::runtime_error when grim fails.
Shot GrimScreenshot(const std::map<std::string, std::string>& environment,
                    const std::string& output, const std::string& file);

class Sway {
public:
    struct Options {
        // One output per size; none: one output of sway's own size.
        std::vector<std::pair<int, int>> Outputs;
        // Further lines for its configuration ("output HEADLESS-1 scale 2").
        std::vector<std::string> Config;
        // Whether it runs XWayland for X clients (see Display).
        bool XWayland = false;
        // The X display (a private Xvfb) whose windows are its outputs; empty: headless.
        std::string X11Display;
        int StartTimeoutMs = 15000;
    };

    // Why sway, with or without XWayland, cannot run here (a program missing), or nothing.
    static std::optional<std::string> Unavailable(bool xwayland = false);

    // Throws std::runtime_error (with sway's log) when it does not come up within the
    // deadline.
    explicit Sway(const Options& options);
    explicit Sway(const std::vector<std::pair<int, int>>& outputs,
                  const std::vector<std::string>& config = {});
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client of this compositor.
    std::map<std::string, std::string> Environment() const;
    // The X display's DISPLAY value with XWayland, else empty.
    const std::string& Display() const { return display_; }
    // The output's pixels now, or with no output named all of them as the layout places
    // them, in one picture; throws std::runtime_error when grim fails.
    Shot Screenshot(const std::string& output) const;
    // The `width` x `height` area at (`left`, `top`) of the layout now, read alone so a look
    // at a few rows is quick; throws std::runtime_error when grim fails.
    Shot Screenshot(int left, int top, int width, int height) const;
    bool Running() { return server_ && server_->Running(); }
    pid_t Pid() const { return server_ ? server_->Pid() : -1; }
    // The name of its `number`th output, from 1.
    std::string OutputName(int number) const;
    // On an X display: closes the output's window, and sway loses the output; false when
    // there is no such window.
    bool CloseOutput(const std::string& output);
    // Runs a sway command (swaymsg) and waits for it; false when it failed.
    bool Command(const std::vector<std::string>& command);
    // Ends the compositor (SIGTERM), as a session that ends would; its clients lose it.
    void Stop();
    std::string Log() const;

private:
    bool Ready(const std::string& lastOutput, const std::string& displayFile);
    void AdmitToX(const std::string& display);

    // Given back after the server has ended.
    std::unique_ptr<NobodyFolder> folder_;
    std::string dir_;
    std::string runtimeDir_;
    std::string socket_;
    std::string display_;
    std::string outputPrefix_ = "HEADLESS-";
    std::string x11Display_;
    std::unique_ptr<Subprocess> server_;
};

}  // namespace testsupport
