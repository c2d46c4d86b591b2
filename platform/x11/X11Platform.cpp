/*
 * Ties the connection, the window list, the put completions and the event translator into one
 * event loop. Windows are made here but owned by the caller; the list keeps bare pointers, which a
 * window takes back through Unregister when it is destroyed. WaitEvent runs X events through the
 * translator until one means something to the caller, then waits for the server to finish reading
 * shared pixels.
 */
#include "X11Platform.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "X11Connection.h"
#include "X11Cursors.h"
#include "X11HostWindow.h"
#include "X11PutCompletions.h"
#include "X11Window.h"

namespace platform {

X11Platform::X11Platform() : X11Platform(Options{}) {}

X11Platform::X11Platform(const Options& options)
    : connection_(std::make_unique<x11::Connection>(options.SharedMemory, options.ProgramName)),
      completions_(std::make_unique<x11::PutCompletions>(*connection_, loop_)),
      translator_(*connection_, windows_, *completions_) {
    if (options.HostWindow)
        host_ = x11::ReadHostWindow(*connection_, options.HostWindow);
}

X11Platform::~X11Platform() {
    // Detach clears the window's pointer to this platform, so that one destroyed later does not
    // call back into it, and leaves the list alone while it is walked. It needs the connection,
    // which closes only after this body.
    for (X11Window* window : windows_.All())
        window->Detach();
    Display* display = connection_->Raw();
    if (arrowCursor_)
        XFreeCursor(display, arrowCursor_);
    if (crossCursor_)
        XFreeCursor(display, crossCursor_);
}

int X11Platform::Depth() const {
    return connection_->Format().Depth;
}

bool X11Platform::SharesMemory() const {
    return connection_->SharedMemory();
}

TPoint X11Platform::ScreenSize() {
    // Hosted, the screen is what we draw on of the window we were given, whatever its size.
    if (hosted_)
        return hosted_->Size();
    if (host_) {
        const TRect area = x11::DrawnArea(*connection_, host_->Id, host_->Width, host_->Height);
        return {area.Width(), area.Height()};
    }
    const TRect& monitor = connection_->Monitor();
    return {monitor.Width(), monitor.Height()};
}

std::unique_ptr<Window> X11Platform::CreateWindow(const WindowOptions& options) {
    // One window at a time draws into the host's; a second full-screen window, or one made after
    // the host's was handed back, is an ordinary one.
    if (options.FullScreen && host_ && !hosted_) {
        auto window = std::make_unique<X11Window>(this, *connection_, *completions_, *host_);
        hosted_ = window.get();
        windows_.Add(window.get());
        return window;
    }
    ::Window owner = 0;
    if (options.Dialog) {
        const auto& all = windows_.All();
        auto main = std::find_if(all.begin(), all.end(),
                                 [](const X11Window* other) { return other->FullScreen(); });
        if (main != all.end())
            owner = (*main)->Handle();
    }
    auto window = std::make_unique<X11Window>(this, *connection_, *completions_, options, owner);
    // The window is not shown yet, so this only sets override-redirect; a shown one would have to
    // be withdrawn and mapped again.
    if (connection_->ManagerBypassed())
        window->TakeFromManager();
    windows_.Add(window.get());
    return window;
}

void X11Platform::Unregister(X11Window* window) {
    if (hosted_ == window) {
        hosted_ = nullptr;
        host_.reset();  // handed back: the host's window is not ours to draw into again
    }
    windows_.Remove(window);
}

void X11Platform::NoteShown(X11Window* window, bool shown) {
    windows_.NoteShown(window, shown);
}

unsigned long X11Platform::CursorFor(Cursor cursor) {
    Display* display = connection_->Raw();
    if (cursor == Cursor::Cross) {
        if (!crossCursor_)
            crossCursor_ = x11::MakeCrossCursor(display, connection_->Root());
        return crossCursor_;
    }
    if (!arrowCursor_)
        arrowCursor_ = x11::MakeArrowCursor(display, connection_->Root());
    return arrowCursor_;
}

// May return up to about a second after timeoutMs, the longest Await waits for a server that does
// not answer.
bool X11Platform::WaitEvent(Event& event, int timeoutMs) {
    // Xlib may already hold events it has read, which the descriptor no longer signals, so its
    // queue has to be looked at before sleeping on the connection.
    const bool taken = loop_.Wait(
        event, timeoutMs, [this](Event& pending) { return TakePending(pending); },
        [this](int ms) { loop_.Sleep(connection_->Fd(), ms); });
    // Whatever comes back, input, a timeout or another thread's wake-up, the caller may draw
    // next, over pixels the server may still be reading from shared memory.
    completions_->Await();
    return taken;
}

bool X11Platform::TakePending(Event& event) {
    Display* display = connection_->Raw();
    // Sends what is buffered and reads what has come, without blocking.
    while (XPending(display) > 0) {
        XEvent xEvent;
        XNextEvent(display, &xEvent);
        // An event that gives the caller nothing is used up here; after one that does, the rest
        // stay queued for the next call.
        if (translator_.Translate(xEvent, event))
            return true;
    }
    return false;
}

void X11Platform::Wake() {
    loop_.Wake();
}

uint64_t X11Platform::NowMs() {
    return loop_.NowMs();
}

}  // namespace platform
