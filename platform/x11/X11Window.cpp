#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shmproto.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "SurfaceParts.h"
#include "WindowPlacement.h"
#include "X11Covers.h"
#include "X11HostWindow.h"
#include "X11Platform.h"
#include "X11PutCompletions.h"
#include "X11WindowProperties.h"

namespace platform {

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
    x11::SetProperties(connection, window_, options, owner, width_, height_);
    if (fullScreen_) {
        covers_ = std::make_unique<x11::Covers>(connection);
        PlaceCovers(connection.Monitors().Covers);
    }
    image_ = std::make_unique<x11::Image>(connection, format_, width_, height_);
    // One round trip for the window and the image together.
    if (trap.Sync() != 0) {
        if (trap.FailedMajor() == connection.ShmOpcode() &&
            trap.FailedMinor() == X_ShmCreatePixmap) {
            image_->DropMarks();
        } else if (trap.FailedMajor() == connection.ShmOpcode() && image_->Shared()) {
            // A server that cannot reach our memory (a remote display): plain requests from
            // now on, for every window.
            connection.RefuseSharedMemory();
            image_->FallBackToPlain();
        } else {
            const std::string reason = trap.Describe();
            image_.reset();
            if (covers_)
                covers_->Clear();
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
            if (covers_)
                covers_->Clear();
        }
        XFlush(display);
        image_.reset();
        XFreeGC(display, gc_);
        XFlush(display);
    }
    image_.reset();
    covers_.reset();
    window_ = 0;
    gc_ = nullptr;
    platform_ = nullptr;
    connection_ = nullptr;
    completions_ = nullptr;
}

void X11Window::MakeImage() {
    x11::Connection::ErrorTrap trap(*connection_);
    image_ = std::make_unique<x11::Image>(*connection_, format_, width_, height_);
    if (!image_->Shared() || trap.Sync() == 0 || trap.FailedMajor() != connection_->ShmOpcode())
        return;
    if (trap.FailedMinor() == X_ShmCreatePixmap) {
        image_->DropMarks();
        return;
    }
    connection_->RefuseSharedMemory();
    image_->FallBackToPlain();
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
    if (covers_)
        covers_->Show();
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
        x11::SetUserTimeNow(*connection_, window_);
    }
    XMapRaised(connection_->Raw(), window_);
    if (fullScreen_) {
        x11::AskForFullScreen(*connection_, window_);
        x11::Activate(*connection_, window_);
    }
    XFlush(connection_->Raw());
    askedAgain_ = false;
    shown_ = true;
    platform_->NoteShown(this, true);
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
    x11::AskForFullScreen(*connection_, window_);
    x11::Activate(*connection_, window_);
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
        x11::AskForFullScreen(*connection_, window_);
        x11::Activate(*connection_, window_);
    }
    XFlush(display);
}

void X11Window::Hide() {
    if (!platform_ || hosted_)
        return;
    Display* display = connection_->Raw();
    XWithdrawWindow(display, window_, DefaultScreen(display));
    if (covers_)
        covers_->Hide();
    XFlush(display);
    shown_ = false;
    platform_->NoteShown(this, false);
}

void X11Window::Present(const std::vector<TRect>& rects) {
    if (!platform_ || !image_ || stale_)
        return;
    const TRect area{0, 0, image_->Width(), image_->Height()};
    clipped_.clear();
    ForEachPartOn(rects, area, [this](const TRect& part) { clipped_.push_back(part); });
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
    if (covers_)
        covers_->SetCursor(cursor_);
}

void X11Window::SetTitle(const std::string& utf8) {
    if (!window_ || !connection_ || hosted_)
        return;
    x11::SetTitle(*connection_, window_, utf8);
}

void X11Window::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    if (!platform_ || hosted_ || argb.size() != static_cast<size_t>(width) * height)
        return;
    x11::SetIcon(*connection_, window_, argb, width, height);
}

const std::vector<::Window>& X11Window::Covers() const {
    static const std::vector<::Window> none;
    return covers_ ? covers_->Handles() : none;
}

void X11Window::PlaceCovers(const std::vector<TRect>& places) {
    covers_->Place(places, shown_, [this] { return TopLevel(); });
}

bool X11Window::HasCover(::Window handle) const {
    return covers_ && covers_->Has(handle);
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
            x11::AskForFullScreen(*connection_, window_, false);
            x11::AskForFullScreen(*connection_, window_);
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
        x11::BlackenOutside(*connection_, window_, gc_, area_, part);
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
    x11::BlackenOutside(*connection_, window_, gc_, area_, {0, 0, width, height});
    if (!resized)
        return Change::Moved;
    stale_ = true;
    return Change::Resized;
}

}  // namespace platform
