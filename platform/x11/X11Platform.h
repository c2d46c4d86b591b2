// The X11 port of the windowing layer, straight on Xlib: one connection to the X server,
// which only the UI thread uses, and window images shared with the server (MIT-SHM) where
// it allows. The wait watches the connection, an event counter that Wake and the quit
// signals (SIGTERM, SIGINT, SIGHUP) bump, and the caller's deadline; nothing waits for a window
// manager. The screen is the primary monitor; full-screen windows take it and cover every
// other monitor, and follow the monitors when RandR reports a change. Losing the connection
// ends the process with status 1 and a message.
//
// Only one platform may exist at a time (it takes the quit signals). Windows should be
// destroyed before their platform; a window that outlives it becomes an empty shell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform.h"
#include "SignalledWait.h"
#include "X11EventTranslation.h"
#include "X11WindowList.h"

namespace platform {

namespace x11 {
class Connection;
struct HostWindow;
class PutCompletions;
}  // namespace x11
class X11Window;

class X11Platform : public Platform {
public:
    struct Options {
        // Off: pixels always travel in requests, as to a server that refuses shared memory.
        bool SharedMemory = true;
        // Starts the message printed when the connection to the server is lost; the
        // executable's name when empty.
        std::string ProgramName;
        // A window another program made for us to draw into (a desktop's screen blanker's), or 0.
        // The full-screen window is then that window, and the screen is its part over the
        // primary monitor (all of it when it lies on one monitor or on none).
        unsigned long HostWindow = 0;
    };

    // Connects to the display DISPLAY names. Throws platform::Error naming the display when
    // that fails or its visual will not do, or naming the host window when it is not one we
    // can draw into; std::logic_error while another platform holds the quit signals.
    X11Platform();
    explicit X11Platform(const Options& options);
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    TPoint ScreenSize() override;
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
    bool WaitEvent(Event& event, int timeoutMs) override;
    void Wake() override;
    uint64_t NowMs() override;

    // The visual's depth, and whether windows' pixels go through shared memory.
    int Depth() const;
    bool SharesMemory() const;

private:
    // Its windows report themselves shown and gone, and ask for cursors; they touch nothing
    // else of it.
    friend class X11Window;
    void Unregister(X11Window* window);
    void NoteShown(X11Window* window, bool shown);
    unsigned long CursorFor(Cursor cursor);
    // The first X event that means something to the caller, without blocking.
    bool TakePending(Event& event);

    // Made first and given back last: it holds the quit signals, the rest talk to the server.
    SignalledWait loop_;
    std::unique_ptr<x11::Connection> connection_;
    x11::WindowList windows_;
    std::unique_ptr<x11::PutCompletions> completions_;
    x11::EventTranslator translator_;
    std::unique_ptr<x11::HostWindow> host_;  // until it is handed back
    X11Window* hosted_ = nullptr;
    unsigned long arrowCursor_ = 0;
    unsigned long crossCursor_ = 0;
};

}  // namespace platform
