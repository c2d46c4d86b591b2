// The windowing layer: the only code that talks to the desktop. The class library
// above it sees top-level windows with a 32-bit pixel surface, a stream of events,
// a clock and a thread-safe wake-up. Four ports implement it: X11, Wayland, Win32 and
// headless.
//
// Every call of a platform and of its windows, but Platform::Wake, belongs to the thread that
// made the platform: the desktops tie a connection's or a window's messages to one thread,
// and no port locks against another caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Geometry.h"

namespace platform {

// A failure of the desktop beneath (no display, a window the server refused, ...), with the
// desktop's own text. The class library passes that text on to the user.
class Error : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Pixels are 0x00RRGGBB in a uint32_t; Pitch counts pixels, not bytes.
struct PixelBuffer {
    uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Pitch = 0;
    // Every pixel is 0 (black), and so is the window on the screen: a window's first
    // surface, fresh memory, for a window that shows black until something is presented.
    bool Blank = false;

    uint32_t* Row(int y) const { return Pixels + static_cast<ptrdiff_t>(y) * Pitch; }
};

enum class Cursor { Arrow, Cross };
// Extra1 and Extra2 are a mouse's side buttons (back and forward). The wheel is no button.
enum class Button { Left, Right, Middle, Extra1, Extra2 };

class Window;

enum class EventType {
    MouseMove,
    MouseDown,
    MouseUp,
    KeyDown,
    KeyUp,
    CloseRequest,  // the window manager asks one window to close
    Quit,          // the session asks the program to end (SIGTERM, logout)
    Exposed,       // part of the window (X, Y, Width, Height) must be drawn again
    Resized,       // the client size is now Width x Height (X, Y: 0); fetch the surface again
    Wake,          // another thread called Platform::Wake
};

struct Event {
    EventType Type = EventType::Wake;
    Window* Target = nullptr;  // null for Quit and Wake
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    Button MouseButton = Button::Left;
    unsigned Shift = 0;  // ShiftFlags
    int Key = 0;         // one of Keys, or a letter 'A'-'Z' or a digit '0'-'9'
};

// Key codes of KeyDown and KeyUp, the same on every port: the classic desktop's virtual-key
// codes, which its programs compare against. Keys without a code here are not reported.
namespace Keys {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Pause = 0x13, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23,
              Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D,
              Delete = 0x2E, NumPad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D,
              Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F24 = 0x87;
}  // namespace Keys

enum ShiftFlags : unsigned {
    ShiftKey = 1,
    AltKey = 2,
    CtrlKey = 4,
    LeftButton = 8,
    RightButton = 16,
    MiddleButton = 32,
};

struct WindowOptions {
    std::string Title;  // UTF-8
    TRect Bounds;       // ignored when FullScreen
    bool FullScreen = false;
    bool Borderless = false;
    bool Dialog = false;  // a small modal box: kept above the other windows
};

class Window {
public:
    virtual ~Window() = default;
    // The window's pixels. Valid until the next Resized event for this window.
    virtual PixelBuffer Surface() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Copies the given parts of the surface to the screen in one go, and nothing else of it.
    // The class library gives at most 32 rectangles, none empty, each already clipped to
    // the surface it last fetched (TDirtyRects::Take): a port needs no clipping or cap of its
    // own. The library draws on the surface again only after the next WaitEvent has returned,
    // whatever it returned (input, a time-out, a wake-up): a port whose desktop may still be
    // reading the pixels waits for it there. The screen goes on showing what was presented
    // until the next Present, however long the desktop takes to read it.
    virtual void Present(const std::vector<TRect>& rects) = 0;
    virtual void SetCursor(Cursor cursor) = 0;
    virtual void SetTitle(const std::string& utf8) = 0;
    // ARGB pixels, 0xAARRGGBB, row after row.
    virtual void SetIcon(const std::vector<uint32_t>& argb, int width, int height) = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    // Size of the primary screen in pixels, read afresh on each call.
    virtual TPoint ScreenSize() = 0;
    virtual std::unique_ptr<Window> CreateWindow(const WindowOptions& options) = 0;
    // Takes the next event. timeoutMs < 0 waits without limit. False when the time ran out.
    virtual bool WaitEvent(Event& event, int timeoutMs) = 0;
    // Makes a waiting WaitEvent return a Wake event. Safe from any thread.
    virtual void Wake() = 0;
    // Milliseconds on a monotonic clock.
    virtual uint64_t NowMs() = 0;
};

}  // namespace platform
