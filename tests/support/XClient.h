// A test's own connection to an X server: drives the pointer and keyboard through the
// XTest extension, reads back pixels and window state, and plays the window manager's part
// where a test needs it (the close request). Xlib stays out of this header (its macros
// clash with ordinary names); X ids are plain integers here.
//
//   testsupport::XClient x(xvfb.Display());
//   auto win = x.WaitForTopLevel("My window", 5000);  // mapped, by its title
//   x.MovePointer(win->X + 10, win->Y + 20);
//   x.ClickButton(1);
//   uint32_t rgb = x.GetPixel(x.Root(), 10, 20);        // 0x00RRGGBB
//   x.SendDeleteWindow(win->Id);
//
// Every call waits until the server has handled it (XSync), so what a test does next sees
// its effect. Errors from the server (a window that went away meanwhile) are reported as
// exceptions or empty results, never by ending the process. Use one XClient per thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace testsupport {

using XId = unsigned long;

struct XWindowInfo {
    XId Id = 0;
    int X = 0;  // relative to the root window (= screen position without a window manager)
    int Y = 0;
    int Width = 0;
    int Height = 0;
    int BorderWidth = 0;
    bool Viewable = false;  // mapped, and so are its ancestors
    bool OverrideRedirect = false;
    std::string Name;  // _NET_WM_NAME (UTF-8) if set, else WM_NAME
};

// Pixels as 0x00RRGGBB, row after row, whatever the server's depth.
struct XPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

class XClient {
public:
    // Connects to the display (e.g. ":3"); throws std::runtime_error if it cannot, or if
    // the server lacks the XTest extension.
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    _XDisplay* Raw() const { return display_; }
    XId Root() const;
    int ScreenWidth() const;
    int ScreenHeight() const;
    int Depth() const;
    void Sync();

    // --- Input, as if from the real devices (XTest) ---
    // Moves the pointer to screen coordinates.
    void MovePointer(int x, int y);
    // X button numbers: 1 left, 2 middle, 3 right, 4/5 wheel.
    void PressButton(unsigned button);
    void ReleaseButton(unsigned button);
    void ClickButton(unsigned button);
    // Moves the pointer there, then presses and releases the button.
    void ClickAt(int x, int y, unsigned button = 1);
    // Keys by keysym (XK_a, XK_Escape, ... from <X11/keysym.h>). Throws if the server's
    // keymap has no key for it.
    void PressKey(unsigned long keysym);
    void ReleaseKey(unsigned long keysym);
    void TapKey(unsigned long keysym);
    // Where the pointer is, in screen coordinates.
    std::pair<int, int> PointerPosition();

    // --- Windows ---
    // Children of the root window, bottom of the stacking order first. Windows that
    // vanish while being read are left out.
    std::vector<XWindowInfo> TopLevelWindows();
    // The top-most top-level window with that exact name.
    std::optional<XWindowInfo> FindTopLevel(const std::string& name, bool viewableOnly = true);
    // Polls until such a window exists (and is viewable, if asked); nullopt at the deadline.
    std::optional<XWindowInfo> WaitForTopLevel(const std::string& name, int timeoutMs,
                                               bool viewableOnly = true);
    // Like FindTopLevel/WaitForTopLevel, but at any depth of the window tree: a window
    // manager reparents a program's window into a frame of its own.
    std::optional<XWindowInfo> FindWindow(const std::string& name, bool viewableOnly = true);
    // Every window of that name at any depth, the top-most first, at most `most` of them.
    std::vector<XWindowInfo> FindWindows(const std::string& name, bool viewableOnly = true,
                                         size_t most = SIZE_MAX);
    std::optional<XWindowInfo> WaitForWindow(const std::string& name, int timeoutMs,
                                             bool viewableOnly = true);
    // Current state of one window; nullopt if it no longer exists.
    std::optional<XWindowInfo> Describe(XId window);
    std::string WindowName(XId window);
    // A property of format 32 (CARDINAL, WINDOW, ATOM, ... e.g. "_NET_WM_ICON"), one 32-bit
    // value per item. Empty if unset or of another format.
    std::vector<uint32_t> Property32(XId window, const std::string& property);
    // An ATOM-list property (e.g. "_NET_WM_STATE") as atom names.
    std::vector<std::string> AtomListProperty(XId window, const std::string& property);
    // WM_TRANSIENT_FOR, if set.
    std::optional<XId> TransientFor(XId window);
    XId FocusedWindow();

    // --- Pixels ---
    // A rectangle of a window (the root window: the screen as shown) as 0x00RRGGBB.
    // Throws std::runtime_error if the area is not inside the window.
    XPixels GetImage(XId window, int x, int y, int width, int height);
    XPixels GetScreen() { return GetImage(Root(), 0, 0, ScreenWidth(), ScreenHeight()); }
    uint32_t GetPixel(XId window, int x, int y);
    // How a pixel drawn as 0x00RRGGBB reads back from this server's screen: each channel cut
    // to the bits the screen's visual keeps for it (its top bits, as a program writes it),
    // then widened as GetImage widens it. The color itself on a screen of 24 bits or more.
    uint32_t AsShown(uint32_t rgb) const;

    // --- What a window manager would do ---
    // Sends WM_PROTOCOLS / WM_DELETE_WINDOW, the close button's message.
    void SendDeleteWindow(XId window);
    void MoveResizeWindow(XId window, int x, int y, int width, int height);
    // Gives the keyboard to whichever window is under the pointer (X's PointerRoot mode).
    void SetFocusToPointerRoot();
    // Fills the root window, the desktop behind every window, with one pixel value.
    void PaintDesktop(unsigned long pixel);

    // The atom of that name, made if the server has none yet. Some programs set a property
    // only when its atom exists (a window manager would have made it); a test that wants to
    // see such a property makes the atom first.
    unsigned long InternAtom(const std::string& name);

private:
    void FakeKey(unsigned long keysym, bool press);
    _XDisplay* display_ = nullptr;
};

}  // namespace testsupport
