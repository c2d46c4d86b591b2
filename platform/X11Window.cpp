#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "WindowPlacement.h"
#include "X11Platform.h"
#include "X11PutCompletions.h"

extern char* program_invocation_short_name;

namespace platform {

namespace {

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void SetLongs(Display* display, ::Window window, Atom property, Atom type,
              const std::vector<long>& values, int mode = PropModeReplace) {
    XChangeProperty(display, window, property, type, 32, mode,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

}  // namespace

X11Window::X11Window(X11Platform* platform, x11::Connection& connection,
                     x11::PutCompletions& completions, const WindowOptions& options, ::Window owner)
    : platform_(platform),
      connection_(&connection),
      completions_(&completions),
      format_(connection.Format()),
      fullScreen_(options.FullScreen) {
    Display* display = connection.Raw();
    const TRect place = ClientPlacement(options, connection.Monitor());
    width_ = place.Width();
    height_ = place.Height();

    x11::Connection::ErrorTrap trap(connection);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.border_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    window_ = XCreateWindow(display, connection.Root(), place.Left, place.Top,
                            static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWBorderPixel | CWBitGravity | CWEventMask, &attributes);
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display, window_, GCGraphicsExposures, &values);
    SetProperties(options, owner);
    image_ = std::make_unique<x11::Image>(connection, format_, width_, height_);
    // One round trip for the window and the image together.
    if (trap.Sync() != 0) {
        if (trap.FailedMajor() == connection.ShmOpcode() && image_->Shared()) {
            // A server that cannot reach our memory (a remote display): plain requests from
            // now on, for every window.
            connection.RefuseSharedMemory();
            image_->FallBackToPlain();
        } else {
            const std::string reason = trap.Describe();
            image_.reset();
            XFreeGC(display, gc_);
            XDestroyWindow(display, window_);
            XSync(display, False);
            throw Error("cannot create a window on the X display: " + reason);
        }
    }
}

X11Window::X11Window(X11Platform* platform, x11::Connection& connection,
                     x11::PutCompletions& completions, ::Window host,
                     const x11::VisualFormat& format, int width, int height)
    : platform_(platform),
      connection_(&connection),
      completions_(&completions),
      window_(host),
      format_(format),
      fullScreen_(true),
      hosted_(true),
      width_(width),
      height_(height) {
    Display* display = connection.Raw();
    // What any client may select on another's window: exposures and its size. Presses
    // belong to the one client that selected them, the host.
    XSelectInput(display, host, ExposureMask | StructureNotifyMask);
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display, host, GCGraphicsExposures, &values);
    // Whatever the host showed there is not known to be black.
    firstSurface_ = false;
    MakeImage();
}

void X11Window::SetProperties(const WindowOptions& options, ::Window owner) {
    Display* display = connection_->Raw();
    const x11::Atoms& atoms = connection_->Names();

    Atom protocols[] = {atoms.WmDeleteWindow, atoms.NetWmPing};
    XSetWMProtocols(display, window_, protocols, 2);

    // The class names the program as its desktop entry does.
    std::string name = program_invocation_short_name;
    XClassHint classHint{name.data(), name.data()};
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize;
    if (options.Dialog) {
        sizeHints.flags |= PMinSize | PMaxSize;
        sizeHints.min_width = sizeHints.max_width = width_;
        sizeHints.min_height = sizeHints.max_height = height_;
    }
    XSetWMProperties(display, window_, nullptr, nullptr, nullptr, 0, &sizeHints, &wmHints,
                     &classHint);

    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0)
        XChangeProperty(display, window_, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host),
                        static_cast<int>(std::strlen(host)));
    SetLongs(display, window_, atoms.NetWmPid, XA_CARDINAL, {static_cast<long>(getpid())});
    SetTitle(options.Title);

    if (options.Borderless || options.FullScreen) {
        // Motif's hints, which window managers still read: decorations given, none of them.
        SetLongs(display, window_, atoms.MotifWmHints, atoms.MotifWmHints, {2, 0, 0, 0, 0});
    }
    if (options.FullScreen) {
        // Read by a window manager as it maps the window; without one it does nothing.
        SetLongs(display, window_, atoms.NetWmState, XA_ATOM,
                 {static_cast<long>(atoms.NetWmStateFullscreen)});
        SetLongs(display, window_, atoms.NetWmBypassCompositor, XA_CARDINAL, {1});
    }
    if (options.Dialog) {
        // Kept above the full-screen window. A dialog, not a utility window: window managers often
        // refuse those the focus, and the box must take the keyboard.
        SetLongs(display, window_, atoms.NetWmWindowType, XA_ATOM,
                 {static_cast<long>(atoms.NetWmWindowTypeDialog)});
        SetLongs(display, window_, atoms.NetWmState, XA_ATOM,
                 {static_cast<long>(atoms.NetWmStateAbove)});
        if (owner)
            XSetTransientForHint(display, window_, owner);
    }
}

X11Window::~X11Window() {
    if (platform_)
        platform_->Unregister(this);
    Detach();
}

void X11Window::Detach() {
    // Whatever the server still has to read of this window, nobody waits for.
    if (completions_)
        completions_->Forget(window_);
    if (window_ && connection_) {
        Display* display = connection_->Raw();
        // Off the screen first: giving back the image's shared memory takes a while, and
        // a person who pressed to end the program is waiting to see the desktop.
        if (hosted_)
            XSelectInput(display, window_, NoEventMask);
        else
            XDestroyWindow(display, window_);
        XFlush(display);
        image_.reset();
        XFreeGC(display, gc_);
        XFlush(display);
    }
    image_.reset();
    window_ = 0;
    gc_ = nullptr;
    platform_ = nullptr;
    connection_ = nullptr;
    completions_ = nullptr;
}

void X11Window::MakeImage() {
    x11::Connection::ErrorTrap trap(*connection_);
    image_ = std::make_unique<x11::Image>(*connection_, format_, width_, height_);
    if (image_->Shared() && trap.Sync() != 0 && trap.FailedMajor() == connection_->ShmOpcode()) {
        connection_->RefuseSharedMemory();
        image_->FallBackToPlain();
    }
}

PixelBuffer X11Window::Surface() {
    if (!platform_)
        return {};
    if (!image_ || image_->Width() != width_ || image_->Height() != height_) {
        // The server may still be reading the old image.
        completions_->Await();
        image_.reset();
        MakeImage();
    }
    stale_ = false;
    PixelBuffer buffer = image_->Pixels();
    // Fresh memory, on a window the server paints black until something is presented.
    buffer.Blank = std::exchange(firstSurface_, false);
    return buffer;
}

void X11Window::Show() {
    if (!platform_ || hosted_)
        return;
    XMapRaised(connection_->Raw(), window_);
    if (fullScreen_)
        AskForFullScreen();
    XFlush(connection_->Raw());
    shown_ = true;
    platform_->NoteShown(this, true);
}

// Some window managers read the property only now and then as they map a window, and tile
// it with a title bar when they missed it; a running one takes this message whenever it comes.
// It comes after the map request, which the manager handles first. Without a manager nobody
// listens, and the window waits for nobody.
void X11Window::AskForFullScreen() {
    Display* display = connection_->Raw();
    const x11::Atoms& atoms = connection_->Names();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = atoms.NetWmState;
    event.xclient.format = 32;
    constexpr long Add = 1, FromAnApplication = 1;
    event.xclient.data.l[0] = Add;
    event.xclient.data.l[1] = static_cast<long>(atoms.NetWmStateFullscreen);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = FromAnApplication;
    XSendEvent(display, connection_->Root(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11Window::Hide() {
    if (!platform_ || hosted_)
        return;
    Display* display = connection_->Raw();
    XWithdrawWindow(display, window_, DefaultScreen(display));
    XFlush(display);
    shown_ = false;
    platform_->NoteShown(this, false);
}

void X11Window::Present(const std::vector<TRect>& rects) {
    if (!platform_ || !image_ || stale_)
        return;
    const TRect area{0, 0, image_->Width(), image_->Height()};
    clipped_.clear();
    for (const TRect& rect : rects) {
        TRect cut = rect.Intersect(area);
        if (!cut.IsEmpty())
            clipped_.push_back(cut);
    }
    if (clipped_.empty())
        return;
    if (image_->Put(window_, gc_, clipped_))
        completions_->Sent(window_);
    XFlush(connection_->Raw());
}

void X11Window::SetCursor(Cursor cursor) {
    if (!platform_ || hosted_)
        return;
    XDefineCursor(connection_->Raw(), window_, platform_->CursorFor(cursor));
}

void X11Window::SetTitle(const std::string& utf8) {
    if (!window_ || !connection_ || hosted_)
        return;
    Display* display = connection_->Raw();
    const x11::Atoms& atoms = connection_->Names();
    auto bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    XChangeProperty(display, window_, atoms.NetWmName, atoms.Utf8String, 8, PropModeReplace, bytes,
                    length);
    // The old property for older window managers: Latin-1 by rule, so UTF-8 says what it is.
    XChangeProperty(display, window_, XA_WM_NAME, IsAscii(utf8) ? XA_STRING : atoms.Utf8String, 8,
                    PropModeReplace, bytes, length);
}

void X11Window::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    if (!platform_ || hosted_ || argb.size() != static_cast<size_t>(width) * height)
        return;
    // Format 32 properties travel as longs in Xlib, whatever their width.
    std::vector<long> data;
    data.reserve(argb.size() + 2);
    data.push_back(width);
    data.push_back(height);
    for (uint32_t pixel : argb)
        data.push_back(static_cast<long>(pixel));
    SetLongs(connection_->Raw(), window_, connection_->Names().NetWmIcon, XA_CARDINAL, data);
}

bool X11Window::NoteSize(int width, int height) {
    if (width == width_ && height == height_)
        return false;
    width_ = width;
    height_ = height;
    stale_ = true;
    return true;
}

void X11Window::Cover(const TRect& monitor) {
    if (!fullScreen_ || hosted_ || !connection_)
        return;
    XMoveResizeWindow(connection_->Raw(), window_, monitor.Left, monitor.Top,
                      static_cast<unsigned>(monitor.Width()),
                      static_cast<unsigned>(monitor.Height()));
}

}  // namespace platform
