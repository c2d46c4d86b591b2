// A top-level window of the X11 port: an X window with a black background, which the
// server shows wherever nothing has been presented yet, and an image of its size that the
// class library draws on. Full screen, it takes the main monitor and owns a plain black
// cover on every other one, shown and hidden with it, so no monitor shows the desktop while
// it is up; a press on a cover asks the window to close. Or, hosted, a window that another
// program made and handed over (a screen-saver host's full screen or preview): drawn into,
// never mapped, decorated or destroyed by us, and its input left to its owner. Where such a
// window spans several monitors only its part over the main monitor is the window's
// surface, the rest kept black. Every call belongs to the UI thread. A window that outlives
// its platform becomes an empty shell.
//
// Show, Hide and Present send their requests at once; the title, icon and cursor go out
// with the next of those or at the platform's next wait.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <utility>
#include <vector>

#include "MonitorLayout.h"
#include "Platform.h"
#include "X11Image.h"

namespace platform {

class X11Platform;
namespace x11 {
class Covers;
struct HostWindow;
class PutCompletions;
}  // namespace x11

class X11Window : public Window {
public:
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    PixelBuffer Surface() override;
    void Show() override;
    void Hide() override;
    void Present(const std::vector<TRect>& rects) override;
    void SetCursor(Cursor cursor) override;
    void SetTitle(const std::string& utf8) override;
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height) override;

    // The X window, for tests that look at it from another connection.
    ::Window Handle() const { return window_; }
    // Whether the pixels reach the server through shared memory.
    bool SharesMemory() const { return image_ && image_->Shared(); }

    // The rest is the port's own: what its platform, its event translation and its list of
    // windows ask of a window. It takes the port's private parts, so nothing else can make one.
    X11Window(X11Platform* platform, x11::Connection& connection, x11::PutCompletions& completions,
              const WindowOptions& options, ::Window owner);
    // Draws into the host's window.
    X11Window(X11Platform* platform, x11::Connection& connection, x11::PutCompletions& completions,
              const x11::HostWindow& host);
    // Called when the platform goes away first: destroys the X window.
    void Detach();
    bool FullScreen() const { return fullScreen_; }
    // Drawn into a window another program made, which we neither map nor destroy.
    bool Hosted() const { return hosted_; }
    // The surface's size: the size the server last reported, or hosted, of the part drawn.
    TPoint Size() const { return {width_, height_}; }
    // Whether one of the window's covers is the X window `handle`.
    bool HasCover(::Window handle) const;
    // The root's child that holds the X window: the window itself, or a window manager's frame.
    ::Window TopLevel() const;
    const std::vector<::Window>& Covers() const;
    // Full screen and shown: whether a window of another program lies over the monitor above
    // this one. `ours` are the root's children that hold this program's windows and covers,
    // which may lie above it.
    bool Covered(const std::vector<::Window>& ours);
    // Asks the window manager to raise and activate the window again. False once it has been
    // asked in vain: a window manager that keeps other windows above a focused full-screen one
    // (their layer above its own) does so whatever we ask.
    bool AskToBeRaised();
    // Takes the window from the window manager: override-redirect from now on, as the covers
    // are, and mapped again at once if it was shown. Nothing can then come over it but what we
    // or other programs of that kind stack there, which Raise answers.
    void TakeFromManager();
    // Taken from the manager: on top of the root's children, and given the keyboard when
    // `focus`.
    void Raise(bool focus);
    // The X window was unmapped: by someone else while it is to be shown (a window manager
    // that iconifies it, another client), it is mapped again at once, above the others.
    void NoteUnmapped();

    // What a change of the window's place means for the class library.
    enum class Change {
        Same,
        Moved,    // the surface shows elsewhere on the screen: all of it must be drawn again
        Resized,  // the surface has another size
    };
    // The server reports this size of the X window.
    Change NoteSize(int width, int height);
    // The monitors changed: a full-screen window takes the main one and covers the others;
    // a hosted one draws on its part over the new main monitor.
    Change FollowMonitors(const MonitorLayout& monitors);
    // A part of the X window the server says must be drawn again; the parts of the surface
    // among them add up until the server's run of them ends and the sum is taken.
    void NoteExposed(const TRect& part);
    TRect TakeExposed() { return std::exchange(exposed_, TRect{}); }
    // Where the surface lies in the X window: all of it, but for a hosted window over
    // several monitors.
    TPoint Origin() const { return {area_.Left, area_.Top}; }

private:
    // Makes the image for the current size; the error trap tells whether MIT-SHM held.
    void MakeImage();
    // Hosted: where the surface goes, the host's window being `width` x `height`.
    Change PlaceArea(int width, int height);
    // Full screen: one cover per rectangle, made, moved or destroyed to match.
    void PlaceCovers(const std::vector<TRect>& places);

    X11Platform* platform_;
    x11::Connection* connection_;
    x11::PutCompletions* completions_;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    x11::VisualFormat format_;  // before image_, which refers to it
    std::unique_ptr<x11::Image> image_;
    bool fullScreen_;
    bool hosted_ = false;
    bool firstSurface_ = true;
    bool askedAgain_ = false;    // for full screen once more since it was shown
    bool unmanaged_ = false;     // override-redirect since TakeFromManager
    bool remapPending_ = false;  // taken from the manager while shown: mapped once it lets go
    int vainRaises_ = 0;         // raises asked for while something stayed above
    bool shown_ = false;
    bool stale_ = false;  // resized: nothing is presented until the new surface is fetched
    int width_ = 0;       // the surface's
    int height_ = 0;
    TRect area_;       // the surface's place in the X window
    TRect placed_;     // where the window was to go on the screen when it was made
    TPoint hostSize_;  // full screen: the X window's size, as the server last reported it
    TRect exposed_;    // exposed since the last Exposed event, in the surface
    std::unique_ptr<x11::Covers> covers_;  // full screen and ours, until detached
    unsigned long cursor_ = 0;             // shown on the window and its covers; 0 until one is set
    uint64_t raisesSince_ = 0;             // when the current second of raises began
    int raises_ = 0;                       // raises asked for in it
    std::vector<TRect> clipped_;           // Present's working list, kept to allocate nothing
};

}  // namespace platform
