/*
 * Holds the X connection with its helpers, creates the windows and delivers their events.
 * WaitEvent drives the loop: TakePending looks for a quit signal, then feeds queued X events to
 * Translate until one becomes an event for the program. Callers own the windows; the platform
 * keeps plain pointers, in windows_ by creation and in shown_ by order of showing, so a window
 * must be unregistered before it goes. Given a host window, the platform draws its full-screen
 * window into that one instead of making its own.
 */
#include "X11Platform.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "EventWait.h"
#include "X11Connection.h"
#include "X11Cursors.h"
#include "X11Input.h"
#include "X11PutCompletions.h"
#include "X11QuitSignals.h"
#include "X11WakeUp.h"
#include "X11Window.h"

namespace platform {

namespace {

// True from the start of a constructor until its failure or the destructor's end. The atomic
// exchange lets just one of two threads through.
std::atomic<bool> platformAlive{false};

}  // namespace

X11Platform::X11Platform() : X11Platform(Options{}) {}

X11Platform::X11Platform(const Options& options) {
    // This throw stands outside the try block, so a refused second platform leaves the flag of the
    // first one set.
    if (platformAlive.exchange(true))
        throw std::logic_error("only one X11Platform may exist at a time");
    try {
        // The order matters: the quit signals need the wake-up's descriptor, and the completions
        // need all three of the others.
        wake_ = std::make_unique<x11::WakeUp>();
        // Taken first, so that a quit signal that comes while the display opens still ends
        // the program through the loop, at its first wait, rather than by the signal's
        // default.
        quitSignals_ = std::make_unique<x11::QuitSignals>(wake_->Fd());
        connection_ = std::make_unique<x11::Connection>(options.SharedMemory, options.ProgramName);
        completions_ = std::make_unique<x11::PutCompletions>(*connection_, *wake_, *quitSignals_);
        if (options.HostWindow)
            ReadHostWindow(options.HostWindow);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the flag has to be cleared
        // here. The parts go first, users before what they use, and only then may another platform
        // start.
        completions_.reset();
        connection_.reset();
        quitSignals_.reset();
        wake_.reset();
        platformAlive = false;
        throw;
    }
}

X11Platform::~X11Platform() {
    // The callers own the windows, which may outlive the platform, so each is detached while the
    // connection is still open. Detach must not change windows_ during this loop.
    for (X11Window* window : windows_)
        window->Detach();
    windows_.clear();
    Display* display = connection_->Raw();
    // A cursor that was never asked for is still 0 and is skipped; the others must be freed before
    // the connection closes.
    if (arrowCursor_)
        XFreeCursor(display, arrowCursor_);
    if (crossCursor_)
        XFreeCursor(display, crossCursor_);
    completions_.reset();
    connection_.reset();
    quitSignals_.reset();
    wake_.reset();
    platformAlive = false;
}

// Checks that the given window exists and that its visual can be drawn on, and notes its format
// and size. Either failure throws, which makes the constructor fail.
void X11Platform::ReadHostWindow(unsigned long host) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host);
    XWindowAttributes attributes{};
    {
        // For a bad window id the server answers with an X error, and Xlib's default handler would
        // end the process. The trap turns it into our own message, and the block keeps it to this
        // one query.
        x11::Connection::ErrorTrap trap(*connection_);
        if (!XGetWindowAttributes(connection_->Raw(), host, &attributes) || trap.Sync() != 0)
            throw Error(std::string("there is no window ") + id + " on the X display \"" +
                        connection_->DisplayName() + "\" to draw into");
    }
    hostFormat_ = std::make_unique<x11::VisualFormat>();
    if (!connection_->FormatOf(attributes.visual, attributes.depth, *hostFormat_))
        throw Error(std::string("the window ") + id + " shows " + std::to_string(attributes.depth) +
                    "-bit color, which this program cannot draw on: it needs true color of 15 "
                    "bits or more");
    // From here on a value other than 0 sends ScreenSize and CreateWindow to the host's window.
    hostWindow_ = host;
    hostWidth_ = attributes.width;
    hostHeight_ = attributes.height;
}

int X11Platform::Depth() const {
    return connection_->Format().Depth;
}

bool X11Platform::SharesMemory() const {
    return connection_->SharedMemory();
}

TPoint X11Platform::ScreenSize() {
    // Hosted, the screen is the window we were given, whatever its size.
    if (hosted_)
        return {hosted_->width_, hosted_->height_};
    // Until the hosted window is created, the size read at the start stands in for it.
    if (hostWindow_)
        return {hostWidth_, hostHeight_};
    const TRect& monitor = connection_->Monitor();
    return {monitor.Width(), monitor.Height()};
}

std::unique_ptr<Window> X11Platform::CreateWindow(const WindowOptions& options) {
    // Only one window at a time can be the hosted one. A full-screen window asked for while it
    // exists, like any dialog, gets an X window of its own through the path below.
    if (options.FullScreen && hostWindow_ && !hosted_) {
        std::unique_ptr<X11Window> window(new X11Window(
            this, *connection_, *completions_, hostWindow_, *hostFormat_, hostWidth_, hostHeight_));
        hosted_ = window.get();
        windows_.push_back(window.get());
        return window;
    }
    ::Window owner = 0;
    if (options.Dialog) {
        // The owner is the oldest full-screen window still registered; without one it stays 0.
        auto main = std::find_if(windows_.begin(), windows_.end(),
                                 [](const X11Window* other) { return other->fullScreen_; });
        if (main != windows_.end())
            owner = (*main)->window_;
    }
    std::unique_ptr<X11Window> window(
        new X11Window(this, *connection_, *completions_, options, owner));
    windows_.push_back(window.get());
    return window;
}

// Takes the window out of both lists, so that neither events nor the keyboard can reach it through
// a stale pointer. A window that was never shown is simply not found in shown_.
void X11Platform::Unregister(X11Window* window) {
    if (hosted_ == window) {
        hosted_ = nullptr;
        hostWindow_ = 0;  // handed back: the host's window is not ours to draw into again
    }
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    shown_.erase(std::remove(shown_.begin(), shown_.end(), window), shown_.end());
}

// Removing before adding keeps each window in the list at most once and moves one shown again to
// the end. With a main window and then a dialog shown, the dialog has the keyboard; hiding it
// gives the keyboard back to the main window.
void X11Platform::NoteShown(X11Window* window, bool shown) {
    shown_.erase(std::remove(shown_.begin(), shown_.end(), window), shown_.end());
    if (shown)
        shown_.push_back(window);
}

// Each cursor is made at its first use and shared by all windows until the destructor frees it, so
// callers must not free it. Whatever is not the cross gets the arrow.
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

// Null for a window that is not registered, as when events for one already gone are still queued;
// Translate drops those.
X11Window* X11Platform::Find(unsigned long xWindow) const {
    for (X11Window* window : windows_)
        if (window->window_ == xWindow)
            return window;
    return nullptr;
}

X11Window* X11Platform::KeyboardTarget() const {
    // The window shown last has the keyboard, as the window manager would give it the focus;
    // without one, X sends keys to whatever lies under the pointer.
    return shown_.empty() ? nullptr : shown_.back();
}

// Turns one X event into at most one event for the program. `out` counts only when the result is
// true, since a false return may leave it with just a target. The connection and the completions
// see the event first, because what they take is not meant for a window.
bool X11Platform::Translate(XEvent& in, Event& out) {
    out = Event{};
    bool monitorChanged = false;
    if (connection_->HandleRandrEvent(in, monitorChanged)) {
        if (monitorChanged)
            FollowMonitor();
        return false;
    }
    if (completions_->Note(in))
        return false;
    X11Window* target = Find(in.xany.window);
    if (!target)
        return false;
    out.Target = target;
    switch (in.type) {
        case MotionNotify: {
            // Only the newest position of a run of moves matters.
            XEvent next;
            // Looks only at events Xlib has already read, so it cannot block, and overwrites `in`
            // with each newer move. A move in another window or any other event ends the run and
            // stays queued, so a click is not overtaken by later moves.
            while (XEventsQueued(connection_->Raw(), QueuedAlready) > 0) {
                XPeekEvent(connection_->Raw(), &next);
                if (next.type != MotionNotify || next.xmotion.window != in.xmotion.window)
                    break;
                XNextEvent(connection_->Raw(), &in);
            }
            // X's state is taken over whole, so a button whose release we did not see is dropped
            // at the next move.
            heldButtons_ =
                x11::ModifierFlags(in.xmotion.state) & (LeftButton | RightButton | MiddleButton);
            out.Type = EventType::MouseMove;
            out.X = in.xmotion.x;
            out.Y = in.xmotion.y;
            out.Shift = x11::ModifierFlags(in.xmotion.state);
            return true;
        }
        case ButtonPress:
        case ButtonRelease:
            return TranslateButton(in, out);
        case KeyPress:
        case KeyRelease:
            return TranslateKey(in, out);
        case Expose: {
            const XExposeEvent& e = in.xexpose;
            // Areas add up until the event with count 0. Two of 10x10 at x 0 and x 20 are reported
            // as one of 30x10, which includes the gap between them.
            target->exposed_ = target->exposed_.Union(Bounds(e.x, e.y, e.width, e.height));
            if (e.count > 0)
                return false;
            out.Type = EventType::Exposed;
            out.X = target->exposed_.Left;
            out.Y = target->exposed_.Top;
            out.Width = target->exposed_.Width();
            out.Height = target->exposed_.Height();
            // Emptied so that the next run does not report this area again.
            target->exposed_ = TRect{};
            return true;
        }
        case ConfigureNotify:
            // Moves come as ConfigureNotify too; NoteSize tells whether this one is a resize to
            // report, with the new width in X and the height in Y.
            if (!target->NoteSize(in.xconfigure.width, in.xconfigure.height))
                return false;
            out.Type = EventType::Resized;
            out.X = in.xconfigure.width;
            out.Y = in.xconfigure.height;
            return true;
        case ClientMessage:
            return TranslateClientMessage(in, out);
        case DestroyNotify:
            if (target != hosted_ || in.xdestroywindow.window != target->window_)
                return false;
            // The host took its window away: there is nothing left to draw into, and the puts
            // still in flight failed there without a completion to wait for.
            completions_->Forget(target->window_);
            // Clears the target set above: quitting concerns the whole program, not a window.
            out = Event{};
            out.Type = EventType::Quit;
            return true;
        default:
            return false;
    }
}

bool X11Platform::TranslateButton(XEvent& in, Event& out) {
    const XButtonEvent& e = in.xbutton;
    unsigned flag = 0;
    switch (e.button) {
        case Button1:
            out.MouseButton = Button::Left;
            flag = LeftButton;
            break;
        case Button2:
            out.MouseButton = Button::Middle;
            flag = MiddleButton;
            break;
        case Button3:
            out.MouseButton = Button::Right;
            flag = RightButton;
            break;
        default:
            return false;  // the wheel (4-5) and side buttons (6-7) are not mouse buttons
    }
    // Like the classic message flags: a press includes its own button, a release no longer
    // does. X reports the state before the event.
    const bool down = in.type == ButtonPress;
    // With the right button held, a left press arrives with only the right one in X's state, and
    // adding the left gives both. At the left release X still reports both, and taking the left
    // away leaves the right.
    heldButtons_ = x11::ModifierFlags(e.state) & (LeftButton | RightButton | MiddleButton);
    if (down)
        heldButtons_ |= flag;
    else
        heldButtons_ &= ~flag;
    out.Type = down ? EventType::MouseDown : EventType::MouseUp;
    out.X = e.x;
    out.Y = e.y;
    out.Shift = (x11::ModifierFlags(e.state) & (ShiftKey | AltKey | CtrlKey)) | heldButtons_;
    return true;
}

// Keys go to the window shown last, whichever window X reported them on. A key that KeyCodeOf maps
// to 0, or one pressed while no window is shown, is dropped.
bool X11Platform::TranslateKey(XEvent& in, Event& out) {
    X11Window* target = KeyboardTarget();
    KeySym sym = XLookupKeysym(&in.xkey, 0);
    // With Num Lock on (Mod2 on nearly every keyboard map) the keypad gives its digits.
    if (IsKeypadKey(sym) && (in.xkey.state & Mod2Mask)) {
        // Index 1 is the shifted symbol, where the keypad has its digits: the key that gives
        // KP_Home at index 0 gives KP_7 here.
        const KeySym numeric = XLookupKeysym(&in.xkey, 1);
        if (IsKeypadKey(numeric))
            sym = numeric;
    }
    const int key = x11::KeyCodeOf(sym);
    if (!target || key == 0)
        return false;
    out.Type = in.type == KeyPress ? EventType::KeyDown : EventType::KeyUp;
    out.Target = target;
    out.Key = key;
    out.Shift = (x11::ModifierFlags(in.xkey.state) & (ShiftKey | AltKey | CtrlKey)) | heldButtons_;
    return true;
}

bool X11Platform::TranslateClientMessage(XEvent& in, Event& out) {
    const XClientMessageEvent& e = in.xclient;
    const x11::Atoms& atoms = connection_->Names();
    if (e.message_type != atoms.WmProtocols || e.format != 32)
        return false;
    // The protocol is in the first of the longs, which hold the data only in a message of format
    // 32, hence the test above.
    const Atom protocol = static_cast<Atom>(e.data.l[0]);
    if (protocol == atoms.WmDeleteWindow) {
        out.Type = EventType::CloseRequest;
        return true;
    }
    if (protocol == atoms.NetWmPing) {
        // The window manager asks whether we are alive: the answer goes back to the root.
        XEvent reply = in;
        // The copy keeps the message's other data, by which the window manager knows its question
        // again. The program hears nothing of it, so the result is false.
        reply.xclient.window = connection_->Root();
        XSendEvent(connection_->Raw(), connection_->Root(), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    }
    return false;
}

void X11Platform::FollowMonitor() {
    for (X11Window* window : windows_)
        window->Cover(connection_->Monitor());
}

// WaitForEvent does the waiting; it gets from here the clock, the check for a wake-up, the source
// of events and a sleep that watches the X connection. False means that no event was taken.
bool X11Platform::WaitEvent(Event& event, int timeoutMs) {
    const bool taken = WaitForEvent(
        event, timeoutMs, [this] { return NowMs(); }, [this] { return wake_->Take(); },
        [this](Event& pending) { return TakePending(pending); },
        [this](int ms) { wake_->Sleep(connection_->Fd(), ms); });
    // The caller draws next, over what the server may still be reading.
    if (!taken)
        completions_->Await();
    return taken;
}

bool X11Platform::TakePending(Event& event) {
    // Asked before the X queue, so that a steady stream of events cannot hold up quitting.
    if (quitSignals_->Take()) {
        event = Event{};
        event.Type = EventType::Quit;
        return true;
    }
    Display* display = connection_->Raw();
    // Sends what is buffered and reads what has come, without blocking.
    while (XPending(display) > 0) {
        XEvent xEvent;
        XNextEvent(display, &xEvent);
        // An event that yields nothing is used up and the loop goes on, so one call may read many
        // X events and still return false.
        if (Translate(xEvent, event)) {
            // The program may draw in answer to this event, so the puts are waited for here as
            // well; WaitEvent does it only when it has no event.
            completions_->Await();
            return true;
        }
    }
    return false;
}

void X11Platform::Wake() {
    wake_->Wake();
}

// The same clock that WaitEvent hands on for its timeout.
uint64_t X11Platform::NowMs() {
    return x11::MonotonicMs();
}

}  // namespace platform
