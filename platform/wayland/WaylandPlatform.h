// The Wayland port of the windowing layer, straight on libwayland-client: one connection to
// the compositor, which only the UI thread uses. A full-screen window covers every output:
// the program's pixels on the main one (the one the user named, else the first the
// compositor lists), black on the others, as overlay-layer surfaces where the compositor
// offers the layer shell (wlroots compositors such as sway), else as full-screen toplevels.
// When outputs come, go or change their mode, the window follows, and a new size reaches
// the program as a Resized event. The wait watches the connection and the event counter that
// Wake and the quit signals (SIGTERM, SIGINT, SIGHUP) bump. Losing the connection ends the process
// with status 1 and a message naming the display.
//
// Only one platform may exist at a time (it takes the quit signals). Windows should be
// destroyed before their platform; a window that outlives it becomes an empty shell.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Fatal.h"
#include "Platform.h"
#include "SignalledWait.h"

struct wl_display;
struct wl_keyboard;
struct wl_pointer;
struct wl_surface;

namespace platform {

namespace wl {
struct Globals;
struct Output;
class Cursors;
class Sheet;
}  // namespace wl
class WaylandWindow;

class WaylandPlatform : public Platform {
public:
    struct Options {
        // Starts the message printed when the connection is lost; the executable's name when
        // empty.
        std::string ProgramName;
        // The name of the output the full-screen window goes on ("DP-2"), while the
        // compositor has one of that name; else the first it lists.
        std::string MainOutput;
    };

    // Connects to the compositor WAYLAND_DISPLAY names. Throws platform::Error naming the
    // display when that fails or it lacks what the port needs (shared memory, an output);
    // std::logic_error while another platform holds the quit signals.
    explicit WaylandPlatform(const Options& options);
    ~WaylandPlatform() override;
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    TPoint ScreenSize() override;
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
    bool WaitEvent(Event& event, int timeoutMs) override;
    void Wake() override;
    uint64_t NowMs() override;

private:
    friend class WaylandWindow;
    // The compositor's callbacks: the seats' input (WaylandInput.cpp), which keeps the
    // pointer's and keyboard's state below, and the globals (WaylandRegistry.cpp).
    friend struct WaylandInput;
    friend struct WaylandRegistry;
    // What its windows use: the compositor's objects, the outputs that show (the main one
    // first), a way to queue events and to say they are gone.
    wl::Globals& Globals() { return *globals_; }
    std::vector<wl::Output*> Outputs() const;
    // Outputs came, went or changed: the windows rearrange themselves over them once the
    // compositor's events at hand have been read.
    void Rearrange();
    void Post(const Event& event);
    void Unregister(WaylandWindow* window);
    // The cursor a window asks for, shown at once if the pointer is over it.
    void NoteCursor(WaylandWindow* window);
    // Sends what is buffered; ends the process if the connection is gone.
    void Flush();
    [[noreturn]] void Lost();
    WaylandWindow* OwnerOf(wl_surface* surface) const;
    // The main surface of the full-screen window that is shown, which dialogs go over.
    wl::Sheet* FullScreenSheet() const;
    // Where keys go. The compositor keeps the keyboard on the full-screen surface while a
    // dialog is shown over it as part of it, and the dialog is modal: it takes them.
    WaylandWindow* KeyTarget() const;

    // Gives back every object and the connection.
    void Release();
    bool TakePending(Event& event);
    void Block(int ms);

    // Made first and given back last: it holds the quit signals.
    SignalledWait loop_;
    std::string mainOutput_;
    std::string displayName_;
    ConnectionLoss lost_;
    wl_display* display_ = nullptr;
    std::unique_ptr<wl::Globals> globals_;
    std::unique_ptr<wl::Cursors> cursors_;
    std::vector<WaylandWindow*> windows_;
    std::deque<Event> queue_;
    bool rearrange_ = false;
    // The pointer and keyboard state the events carry, of the seat's pointer and keyboard
    // last over (or on) one of our surfaces.
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_surface* pointerFocus_ = nullptr;
    uint32_t pointerSerial_ = 0;
    int pointerX_ = 0;
    int pointerY_ = 0;
    // Over black the program does not own: a cover, or a surface's part off its output.
    bool pointerOnCover_ = false;
    unsigned buttons_ = 0;
    unsigned modifiers_ = 0;
    bool numLock_ = false;
    wl_surface* keyboardFocus_ = nullptr;
};

}  // namespace platform
