// A top-level window of the X11 port: an X window with a black background, which the
// server shows wherever nothing has been presented yet, and an image of its size that the
// class library draws on. Or, hosted, a window that another program made and handed over
// (a screen-saver host's full screen or preview): drawn into at its size, never mapped,
// decorated or destroyed by us, and its input left to its owner. Every call belongs to the
// UI thread. A window that outlives its platform becomes an empty shell.
//
// Show, Hide and Present send their requests at once; the title, icon and cursor go out
// with the next of those or at the platform's next wait.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <utility>
#include <vector>

#include "Platform.h"
#include "X11Image.h"

namespace platform {

class X11Platform;
namespace x11 {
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
    // Draws into `host`, whose attributes the caller has read.
    X11Window(X11Platform* platform, x11::Connection& connection, x11::PutCompletions& completions,
              ::Window host, const x11::VisualFormat& format, int width, int height);
    // Called when the platform goes away first: destroys the X window.
    void Detach();
    bool FullScreen() const { return fullScreen_; }
    // Drawn into a window another program made, which we neither map nor destroy.
    bool Hosted() const { return hosted_; }
    // The size the server last reported.
    TPoint Size() const { return {width_, height_}; }
    // The server reports this size; true when it differs from the one it reported before.
    bool NoteSize(int width, int height);
    // A part the server says must be drawn again; the parts add up until the server's run of
    // them ends and the sum is taken.
    void NoteExposed(const TRect& part) { exposed_ = exposed_.Union(part); }
    TRect TakeExposed() { return std::exchange(exposed_, TRect{}); }
    // Follows the primary monitor, for a full-screen window.
    void Cover(const TRect& monitor);

private:
    void SetProperties(const WindowOptions& options, ::Window owner);
    // The request a running window manager takes for a window it already manages.
    void AskForFullScreen();
    // Makes the image for the current size; the error trap tells whether MIT-SHM held.
    void MakeImage();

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
    bool shown_ = false;
    bool stale_ = false;  // resized: nothing is presented until the new surface is fetched
    int width_ = 0;       // the size the server last reported
    int height_ = 0;
    TRect exposed_;               // exposed since the last Exposed event
    std::vector<TRect> clipped_;  // Present's working list, kept to allocate nothing
};

}  // namespace platform
