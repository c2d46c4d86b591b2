#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "WindowPlacement.h"
#include "X11HostWindow.h"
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
    area_ = {0, 0, width_, height_};
    hostSize_ = {width_, height_};
    placed_ = place;

    x11::Connection::ErrorTrap trap(connection);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.border_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    // Property changes tell the server's time (Connection::ServerTime).
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            PropertyChangeMask;
    window_ = XCreateWindow(display, connection.Root(), place.Left, place.Top,
                            static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWBorderPixel | CWBitGravity | CWEventMask, &attributes);
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = BlackPixel(display, DefaultScreen(display));
    gc_ = XCreateGC(display, window_, GCGraphicsExposures | GCForeground, &values);
    SetProperties(options, owner);
    if (fullScreen_)
        PlaceCovers(connection.Monitors().Covers);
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
            PlaceCovers({});
            XFreeGC(display, gc_);
            XDestroyWindow(display, window_);
            XSync(display, False);
            throw Error("cannot create a window on the X display: " + reason);
        }
    }
}

X11Window::X11Window(X11Platform* platform, x11::Connection& connection,
                     x11::PutCompletions& completions, const x11::HostWindow& host)
    : platform_(platform),
      connection_(&connection),
      completions_(&completions),
      window_(host.Id),
      format_(host.Format),
      fullScreen_(true),
      hosted_(true) {
    Display* display = connection.Raw();
    // What any client may select on another's window: exposures and its size. Presses
    // belong to the one client that selected them, the host.
    XSelectInput(display, host.Id, ExposureMask | StructureNotifyMask);
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = format_.Layout.Convert(0);
    gc_ = XCreateGC(display, host.Id, GCGraphicsExposures | GCForeground, &values);
    // Whatever the host showed there is not known to be black.
    firstSurface_ = false;
    PlaceArea(host.Width, host.Height);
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
                 {static_cast<long>(atoms.NetWmStateAbove),
                  static_cast<long>(atoms.NetWmStateFullscreen)});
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
        if (hosted_) {
            XSelectInput(display, window_, NoEventMask);
        } else {
            XDestroyWindow(display, window_);
            PlaceCovers({});
        }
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
    // The covers first: mapped after them, the window lies above any that overlaps it.
    for (::Window cover : covers_)
        XMapRaised(connection_->Raw(), cover);
    if (unmanaged_) {
        Display* display = connection_->Raw();
        const TRect place = fullScreen_ ? connection_->Monitor() : placed_;
        XMoveResizeWindow(display, window_, place.Left, place.Top,
                          static_cast<unsigned>(place.Width()),
                          static_cast<unsigned>(place.Height()));
        XMapRaised(display, window_);
        shown_ = true;
        platform_->NoteShown(this, true);
        Raise(!fullScreen_);
        return;
    }
    if (fullScreen_) {
        // A window manager that prevents focus stealing gives a new window the focus when its
        // user time is newer than the focused window's. Without the focus, some keep a full
        // screen window below docks and windows kept above.
        SetLongs(connection_->Raw(), window_, connection_->Names().NetWmUserTime, XA_CARDINAL,
                 {static_cast<long>(connection_->ServerTime(window_))});
    }
    XMapRaised(connection_->Raw(), window_);
    if (fullScreen_) {
        AskForFullScreen();
        Activate();
    }
    XFlush(connection_->Raw());
    askedAgain_ = false;
    shown_ = true;
    platform_->NoteShown(this, true);
}

// Some window managers read the property only now and then as they map a window, and tile
// it with a title bar when they missed it; a running one takes this message whenever it comes.
// It comes after the map request, which the manager handles first. Without a manager nobody
// listens, and the window waits for nobody. Above and full screen go one at a time, above
// first: some managers keep a window in one layer only, and the one asked for last wins.
void X11Window::AskForFullScreen(bool add) {
    Display* display = connection_->Raw();
    const x11::Atoms& atoms = connection_->Names();
    constexpr long Remove = 0, Add = 1, FromAnApplication = 1;
    for (Atom state : {atoms.NetWmStateAbove, atoms.NetWmStateFullscreen}) {
        if (!add && state == atoms.NetWmStateAbove)
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = atoms.NetWmState;
        event.xclient.format = 32;
        event.xclient.data.l[0] = add ? Add : Remove;
        event.xclient.data.l[1] = static_cast<long>(state);
        event.xclient.data.l[3] = FromAnApplication;
        XSendEvent(display, connection_->Root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
}

void X11Window::Activate() {
    Display* display = connection_->Raw();
    const x11::Atoms& atoms = connection_->Names();
    const Time now = connection_->ServerTime(window_);
    SetLongs(display, window_, atoms.NetWmUserTime, XA_CARDINAL, {static_cast<long>(now)});
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = atoms.NetActiveWindow;
    event.xclient.format = 32;
    constexpr long FromAnApplication = 1;
    event.xclient.data.l[0] = FromAnApplication;
    event.xclient.data.l[1] = static_cast<long>(now);
    event.xclient.data.l[2] = 0;
    XSendEvent(display, connection_->Root(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

::Window X11Window::TopLevel() const {
    Display* display = connection_->Raw();
    ::Window top = window_;
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count))
            return top;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return top;
        top = parent;
    }
}

bool X11Window::Covered(const std::vector<::Window>& ours) {
    if (!platform_ || hosted_ || !fullScreen_ || !shown_)
        return false;
    Display* display = connection_->Raw();
    const ::Window top = TopLevel();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, connection_->Root(), &root, &parent, &children, &count))
        return false;
    const TRect monitor = connection_->Monitor();
    bool covered = false;
    bool above = false;
    // Bottom first: only what comes after our window lies above it.
    for (unsigned i = 0; i < count && !covered; ++i) {
        if (children[i] == top) {
            above = true;
            continue;
        }
        if (!above || std::find(ours.begin(), ours.end(), children[i]) != ours.end())
            continue;
        XWindowAttributes attributes{};
        // A window gone meanwhile reads as nothing over us.
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        // Menus, tooltips and the like come and go on their own, and while the window manager
        // has ours, nothing can put it above them.
        if (attributes.map_state != IsViewable || attributes.c_class == InputOnly ||
            (attributes.override_redirect && !unmanaged_))
            continue;
        const TRect place =
            Bounds(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                   attributes.height + 2 * attributes.border_width);
        covered = !place.Intersect(monitor).IsEmpty();
    }
    if (children)
        XFree(children);
    if (!covered)
        vainRaises_ = 0;
    return covered;
}

bool X11Window::AskToBeRaised() {
    // Each ask is answered by a restack of some kind, which brings the next look; the second
    // look that still finds something above has its answer.
    constexpr int MostVainRaises = 2;
    if (++vainRaises_ > MostVainRaises)
        return false;
    XRaiseWindow(connection_->Raw(), window_);
    AskForFullScreen();
    Activate();
    XFlush(connection_->Raw());
    return true;
}

void X11Window::TakeFromManager() {
    if (!platform_ || hosted_ || unmanaged_)
        return;
    Display* display = connection_->Raw();
    unmanaged_ = true;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, window_, CWOverrideRedirect, &attributes);
    if (shown_) {
        // The manager lets go of a withdrawn window; the unmap it sees tells it to, and tells
        // us to map the window again, now past it.
        remapPending_ = true;
        XWithdrawWindow(display, window_, DefaultScreen(display));
    }
    XFlush(display);
}

void X11Window::Raise(bool focus) {
    if (!platform_ || !unmanaged_ || !shown_ || remapPending_)
        return;
    // Against another program that keeps raising its own window too, a few a second at most.
    constexpr int MostRaisesASecond = 10;
    const uint64_t now = platform_->NowMs();
    if (now - raisesSince_ >= 1000) {
        raisesSince_ = now;
        raises_ = 0;
    }
    if (++raises_ > MostRaisesASecond)
        return;
    Display* display = connection_->Raw();
    XRaiseWindow(display, window_);
    // No manager gives an override-redirect window the keyboard: the error box takes it itself.
    if (focus)
        XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
    XFlush(display);
}

void X11Window::NoteUnmapped() {
    if (!platform_ || hosted_ || !shown_)
        return;
    Display* display = connection_->Raw();
    if (std::exchange(remapPending_, false)) {
        // Out of the manager's frame, if it has not taken the window out itself yet, to where
        // the window belongs on the screen.
        const TRect place = fullScreen_ ? connection_->Monitor() : placed_;
        XReparentWindow(display, window_, connection_->Root(), place.Left, place.Top);
        XMoveResizeWindow(display, window_, place.Left, place.Top,
                          static_cast<unsigned>(place.Width()),
                          static_cast<unsigned>(place.Height()));
        XMapRaised(display, window_);
        if (!fullScreen_)
            XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
        XFlush(display);
        return;
    }
    XMapRaised(display, window_);
    if (unmanaged_) {
        XFlush(display);
        return;
    }
    if (fullScreen_) {
        AskForFullScreen();
        Activate();
    }
    XFlush(display);
}

void X11Window::Hide() {
    if (!platform_ || hosted_)
        return;
    Display* display = connection_->Raw();
    XWithdrawWindow(display, window_, DefaultScreen(display));
    for (::Window cover : covers_)
        XUnmapWindow(display, cover);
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
    if (image_->Put(window_, gc_, clipped_, Origin()))
        completions_->Sent(window_);
    XFlush(connection_->Raw());
}

void X11Window::SetCursor(Cursor cursor) {
    if (!platform_ || hosted_)
        return;
    cursor_ = platform_->CursorFor(cursor);
    XDefineCursor(connection_->Raw(), window_, cursor_);
    for (::Window cover : covers_)
        XDefineCursor(connection_->Raw(), cover, cursor_);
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

bool X11Window::HasCover(::Window handle) const {
    return std::find(covers_.begin(), covers_.end(), handle) != covers_.end();
}

X11Window::Change X11Window::NoteSize(int width, int height) {
    if (hosted_)
        return PlaceArea(width, height);
    if (fullScreen_) {
        // Some window managers lay out a window that asked for full screen before it was
        // mapped as they would any other (below a bar, say), and take the request only when
        // it comes again afterwards, as news; once per showing, that is what they get.
        if (shown_ && !unmanaged_ && !askedAgain_ &&
            !(x11::ScreenPlace(*connection_, window_, width, height) == connection_->Monitor())) {
            askedAgain_ = true;
            AskForFullScreen(false);
            AskForFullScreen();
        }
        // A window manager may also spread it over several monitors, or not quite cover the
        // main one: the program lays itself out on the part over the main monitor, as hosted.
        return PlaceArea(width, height);
    }
    if (width == width_ && height == height_)
        return Change::Same;
    width_ = width;
    height_ = height;
    area_ = {0, 0, width, height};
    stale_ = true;
    return Change::Resized;
}

X11Window::Change X11Window::FollowMonitors(const MonitorLayout& monitors) {
    if (!fullScreen_ || !connection_)
        return Change::Same;
    if (hosted_)
        return PlaceArea(hostSize_.X, hostSize_.Y);
    const TRect& main = monitors.Main;
    XMoveResizeWindow(connection_->Raw(), window_, main.Left, main.Top,
                      static_cast<unsigned>(main.Width()), static_cast<unsigned>(main.Height()));
    PlaceCovers(monitors.Covers);
    // A new size comes back from the server, which says when the window has it; a window
    // manager that keeps the window where it is says nothing, and the part of it over the
    // main monitor is what changed.
    return PlaceArea(hostSize_.X, hostSize_.Y);
}

void X11Window::NoteExposed(const TRect& part) {
    if (hosted_)
        BlackenOutside(part);
    exposed_ = exposed_.Union(part.Intersect(area_).Offset(-area_.Left, -area_.Top));
}

X11Window::Change X11Window::PlaceArea(int width, int height) {
    hostSize_ = {width, height};
    const TRect area = x11::DrawnArea(*connection_, window_, width, height);
    if (area == area_)
        return Change::Same;
    const bool resized = area.Width() != area_.Width() || area.Height() != area_.Height();
    area_ = area;
    width_ = area.Width();
    height_ = area.Height();
    BlackenOutside({0, 0, width, height});
    if (!resized)
        return Change::Moved;
    stale_ = true;
    return Change::Resized;
}

void X11Window::BlackenOutside(const TRect& part) {
    const TRect& a = area_;
    const TRect outside[] = {
        {part.Left, part.Top, part.Right, std::min(part.Bottom, a.Top)},
        {part.Left, std::max(part.Top, a.Bottom), part.Right, part.Bottom},
        {part.Left, std::max(part.Top, a.Top), std::min(part.Right, a.Left),
         std::min(part.Bottom, a.Bottom)},
        {std::max(part.Left, a.Right), std::max(part.Top, a.Top), part.Right,
         std::min(part.Bottom, a.Bottom)},
    };
    bool filled = false;
    for (const TRect& r : outside) {
        if (r.IsEmpty())
            continue;
        XFillRectangle(connection_->Raw(), window_, gc_, r.Left, r.Top,
                       static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
        filled = true;
    }
    // Nothing the program draws follows to send it: the exposure may not even reach it.
    if (filled)
        XFlush(connection_->Raw());
}

void X11Window::PlaceCovers(const std::vector<TRect>& places) {
    Display* display = connection_->Raw();
    while (covers_.size() > places.size()) {
        XDestroyWindow(display, covers_.back());
        covers_.pop_back();
        coverPlaces_.pop_back();
    }
    for (size_t i = 0; i < covers_.size(); ++i) {
        const TRect& place = places[i];
        if (place == coverPlaces_[i])
            continue;
        XMoveResizeWindow(display, covers_[i], place.Left, place.Top,
                          static_cast<unsigned>(place.Width()),
                          static_cast<unsigned>(place.Height()));
        coverPlaces_[i] = place;
        // A cover that now overlaps the main monitor (a larger clone) must not hide the window.
        if (shown_)
            StackBelowWindow(covers_[i]);
    }
    for (size_t i = covers_.size(); i < places.size(); ++i) {
        const TRect& place = places[i];
        // Override-redirect: no window manager decorates, places or focuses it. The server
        // paints it black and it asks for nothing but presses, so keys and moves over it go
        // nowhere.
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
        attributes.border_pixel = 0;
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask;
        attributes.cursor = cursor_;
        const ::Window cover = XCreateWindow(
            display, connection_->Root(), place.Left, place.Top,
            static_cast<unsigned>(place.Width()), static_cast<unsigned>(place.Height()), 0,
            CopyFromParent, InputOutput, CopyFromParent,
            CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWCursor, &attributes);
        covers_.push_back(cover);
        coverPlaces_.push_back(place);
        if (shown_) {
            XMapRaised(display, cover);
            StackBelowWindow(cover);
        }
    }
}

// A cover made or moved while the window is up: right below the window, or below the frame a
// window manager put it in, whichever of them is the root's child.
void X11Window::StackBelowWindow(::Window cover) {
    Display* display = connection_->Raw();
    XWindowChanges changes{};
    changes.sibling = TopLevel();
    changes.stack_mode = Below;
    XConfigureWindow(display, cover, CWSibling | CWStackMode, &changes);
}

}  // namespace platform
