// The X11 port's one connection to the X server, and what it learns there once: the atoms,
// the visual and its pixel layout, the MIT-SHM extension, RandR and the monitors.
// Only the UI thread uses it. Private to the X11 port.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "Geometry.h"
#include "MonitorLayout.h"

namespace platform::x11 {

// The atoms the port uses, fetched in one round trip.
struct Atoms {
    Atom WmProtocols, WmDeleteWindow, NetWmPing, NetWmState, NetWmStateFullscreen, NetWmStateAbove,
        NetWmName, Utf8String, NetWmIcon, NetWmPid, MotifWmHints, NetWmWindowType,
        NetWmWindowTypeDialog, NetWmBypassCompositor, NetActiveWindow, NetWmUserTime;
};

// How our 0x00RRGGBB words become the visual's pixels: directly where the visual is 32 bits
// a pixel with 8-bit channels at those places in the client's byte order, else through one
// table per channel.
struct PixelLayout {
    bool Direct = true;
    int BitsPerPixel = 32;
    bool SwapBytes = false;  // the server wants the other byte order
    uint32_t Red[256] = {}, Green[256] = {}, Blue[256] = {};

    uint32_t Convert(uint32_t rgb) const {
        return Red[(rgb >> 16) & 0xFF] | Green[(rgb >> 8) & 0xFF] | Blue[rgb & 0xFF];
    }
};

// A visual the port can draw on, with its pixel layout.
struct VisualFormat {
    Visual* TheVisual = nullptr;
    int Depth = 0;
    PixelLayout Layout;
};

class Connection {
public:
    // Opens the display DISPLAY names. Throws platform::Error naming the display when none can
    // be opened or its visual is not one we can draw on (true color, 15 bits or more).
    // `programName` starts the message printed when the connection is lost (the executable's
    // name when empty), which ends
    // the process with status 1: nothing can be shown without the server.
    Connection(bool useSharedMemory, const std::string& programName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* Raw() const { return display_; }
    int Fd() const { return ConnectionNumber(display_); }
    ::Window Root() const { return root_; }
    // The screen's default visual, which the port's own windows use.
    const VisualFormat& Format() const { return format_; }
    // The format of another visual of the screen (a window the port was handed); false for
    // one it cannot draw on: not true color, under 15 bits, or an odd pixel size.
    bool FormatOf(Visual* visual, int depth, VisualFormat& format) const;
    const Atoms& Names() const { return atoms_; }
    const std::string& DisplayName() const { return name_; }

    // MIT-SHM, while the server takes our segments; the event type of its completions.
    bool SharedMemory() const { return sharedMemory_; }
    void RefuseSharedMemory() { sharedMemory_ = false; }
    int CompletionType() const { return completionType_; }
    // MIT-SHM's major opcode, which names its failed requests; asked of the server once.
    int ShmOpcode();

    // The main monitor (RandR's primary one, else the first, else the whole root): where the
    // program lays itself out.
    const TRect& Monitor() const { return layout_.Main; }
    // The main monitor and the others a full-screen window covers.
    const MonitorLayout& Monitors() const { return layout_; }
    // Whether `event` is RandR's; if so the monitors are read again and `changed` tells
    // whether any of them came, went, moved or changed its size.
    bool HandleRandrEvent(XEvent& event, bool& changed);
    // Reads the monitors again; whether any came, went, moved or changed its size. A monitor
    // set or removed alone (xrandr --setmonitor) comes with no event of RandR's: the port
    // looks again whenever the root's windows change, which a desktop's settings tool does
    // right after.
    bool RereadMonitors();
    // The server's time now, for requests a window manager weighs by how recent they are
    // (activation), read from a change of the _NET_WM_PID of `window`, which selects
    // PropertyChangeMask: one round trip, CurrentTime if the answer does not come with it
    // (a window gone meanwhile).
    Time ServerTime(::Window window);
    // The window manager would not keep our full-screen window above the others: from then
    // on our top-level windows are override-redirect, out of its hands.
    void BypassManager() { managerBypassed_ = true; }
    bool ManagerBypassed() const { return managerBypassed_; }

    // Collects the X errors of the requests made while it lives instead of dropping them;
    // Sync waits for the server to have handled them. One trap at a time.
    class ErrorTrap {
    public:
        explicit ErrorTrap(Connection& connection);
        ~ErrorTrap();
        ErrorTrap(const ErrorTrap&) = delete;
        ErrorTrap& operator=(const ErrorTrap&) = delete;
        // Waits for the server; the first error since the trap was set, or 0.
        int Sync();
        unsigned char FailedMajor() const;
        unsigned char FailedMinor() const;
        // "BadAlloc (insufficient resources for operation)" for the first error.
        std::string Describe() const;

    private:
        Connection& connection_;
    };

private:
    void ReadMonitors();

    Display* display_ = nullptr;
    XErrorHandler previousErrorHandler_ = nullptr;
    XIOErrorHandler previousIoErrorHandler_ = nullptr;
    std::string name_;
    ::Window root_ = 0;
    VisualFormat format_;
    Atoms atoms_{};
    bool sharedMemory_ = false;
    int completionType_ = -1;
    int shmOpcode_ = -1;
    bool randr_ = false;
    int randrEventBase_ = 0;
    MonitorLayout layout_;
    bool managerBypassed_ = false;
};

}  // namespace platform::x11
