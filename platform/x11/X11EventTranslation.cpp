#include "X11EventTranslation.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "X11Connection.h"
#include "X11Input.h"
#include "X11PutCompletions.h"
#include "X11Window.h"
#include "X11WindowList.h"

namespace platform::x11 {

namespace {

// What a change of a window's place tells the class library, if anything.
bool Report(X11Window* window, X11Window::Change change, Event& out) {
    if (change == X11Window::Change::Same)
        return false;
    const TPoint size = window->Size();
    out = Event{};
    out.Target = window;
    if (change == X11Window::Change::Moved) {
        out.Type = EventType::Exposed;
        out.Width = size.X;
        out.Height = size.Y;
    } else {
        out.Type = EventType::Resized;
        out.Width = size.X;
        out.Height = size.Y;
    }
    return true;
}

constexpr unsigned Buttons = LeftButton | RightButton | MiddleButton;
// A mouse's side buttons, as X numbers them after the wheel's four directions.
constexpr unsigned SideBack = 8, SideForward = 9;

// A press of a real button, not a step of the wheel: X reports both as buttons.
bool IsPress(const XButtonEvent& e) {
    return e.type == ButtonPress &&
           (e.button <= Button3 || (e.button >= SideBack && e.button <= SideForward));
}
constexpr unsigned Modifiers = ShiftKey | AltKey | CtrlKey;

}  // namespace

EventTranslator::EventTranslator(Connection& connection, const WindowList& windows,
                                 PutCompletions& completions)
    : connection_(connection), windows_(windows), completions_(completions) {}

bool EventTranslator::Translate(XEvent& in, Event& out) {
    out = Event{};
    bool monitorsChanged = false;
    if (connection_.HandleRandrEvent(in, monitorsChanged))
        return monitorsChanged && FollowMonitors(out);
    if (completions_.Note(in))
        return false;
    if (in.xany.window == connection_.Root()) {
        if (!ChangesTheStack(in))
            return false;
        KeepOnTop();
        return connection_.RereadMonitors() && FollowMonitors(out);
    }
    X11Window* target = windows_.Find(in.xany.window);
    if (!target)
        return TranslateCoverEvent(in, out);
    out.Target = target;
    switch (in.type) {
        case MotionNotify:
            return TranslateMotion(*target, in, out);
        case ButtonPress:
        case ButtonRelease:
            return TranslateButton(*target, in, out);
        case KeyPress:
        case KeyRelease:
            return TranslateKey(in, out);
        case Expose: {
            const XExposeEvent& e = in.xexpose;
            target->NoteExposed(Bounds(e.x, e.y, e.width, e.height));
            if (e.count > 0)
                return false;
            const TRect exposed = target->TakeExposed();
            // Hosted, the server may have exposed only what lies beside the surface.
            if (exposed.IsEmpty())
                return false;
            out.Type = EventType::Exposed;
            out.X = exposed.Left;
            out.Y = exposed.Top;
            out.Width = exposed.Width();
            out.Height = exposed.Height();
            return true;
        }
        case ConfigureNotify:
            return Report(target, target->NoteSize(in.xconfigure.width, in.xconfigure.height), out);
        case ClientMessage:
            return TranslateClientMessage(in, out);
        case UnmapNotify:
            if (in.xunmap.window == target->Handle())
                target->NoteUnmapped();
            return false;
        case DestroyNotify:
            if (in.xdestroywindow.window != target->Handle())
                return false;
            // Another program took the window away (the host its own, or anyone ours, which
            // only we destroy otherwise): there is nothing left to draw into or to press,
            // and the puts still in flight failed there without a completion to wait for.
            completions_.Forget(target->Handle());
            out = Event{};
            out.Type = EventType::Quit;
            return true;
        default:
            return false;
    }
}

bool EventTranslator::TranslateMotion(const X11Window& target, XEvent& in, Event& out) {
    // Only the newest position of a run of moves matters.
    Display* display = connection_.Raw();
    XEvent next;
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != in.xmotion.window)
            break;
        XNextEvent(display, &in);
    }
    heldButtons_ = ModifierFlags(in.xmotion.state) & Buttons;
    const TPoint origin = target.Origin();
    out.Type = EventType::MouseMove;
    out.X = in.xmotion.x - origin.X;
    out.Y = in.xmotion.y - origin.Y;
    out.Shift = ModifierFlags(in.xmotion.state);
    return true;
}

bool EventTranslator::TranslateButton(const X11Window& target, XEvent& in, Event& out) {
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
        case SideBack:
            out.MouseButton = Button::Extra1;
            break;
        case SideForward:
            out.MouseButton = Button::Extra2;
            break;
        default:
            return false;  // the wheel, turned (4-5) or tilted (6-7), is no button
    }
    // Like the classic message flags: a press includes its own button, a release no longer
    // does. X reports the state before the event.
    const bool down = in.type == ButtonPress;
    heldButtons_ = ModifierFlags(e.state) & Buttons;
    if (down)
        heldButtons_ |= flag;
    else
        heldButtons_ &= ~flag;
    const TPoint origin = target.Origin();
    out.Type = down ? EventType::MouseDown : EventType::MouseUp;
    out.X = e.x - origin.X;
    out.Y = e.y - origin.Y;
    out.Shift = (ModifierFlags(e.state) & Modifiers) | heldButtons_;
    return true;
}

bool EventTranslator::TranslateKey(XEvent& in, Event& out) {
    X11Window* target = windows_.KeyboardTarget();
    KeySym sym = XLookupKeysym(&in.xkey, 0);
    // With Num Lock on (Mod2 on nearly every keyboard map) the keypad gives its digits.
    if (IsKeypadKey(sym) && (in.xkey.state & Mod2Mask)) {
        const KeySym numeric = XLookupKeysym(&in.xkey, 1);
        if (IsKeypadKey(numeric))
            sym = numeric;
    }
    const int key = KeyCodeOf(sym);
    if (!target || key == 0)
        return false;
    out.Type = in.type == KeyPress ? EventType::KeyDown : EventType::KeyUp;
    out.Target = target;
    out.Key = key;
    out.Shift = (ModifierFlags(in.xkey.state) & Modifiers) | heldButtons_;
    return true;
}

bool EventTranslator::TranslateClientMessage(XEvent& in, Event& out) {
    const XClientMessageEvent& e = in.xclient;
    const Atoms& atoms = connection_.Names();
    if (e.message_type != atoms.WmProtocols || e.format != 32)
        return false;
    const Atom protocol = static_cast<Atom>(e.data.l[0]);
    if (protocol == atoms.WmDeleteWindow) {
        out.Type = EventType::CloseRequest;
        return true;
    }
    if (protocol == atoms.NetWmPing) {
        // The window manager asks whether we are alive: the answer goes back to the root.
        XEvent reply = in;
        reply.xclient.window = connection_.Root();
        XSendEvent(connection_.Raw(), connection_.Root(), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    }
    return false;
}

// A press on a cover is a person asking to leave the program: it reaches the window as the
// window manager's close button does; a turn of the wheel there is not. Nothing but presses
// is selected on a cover.
bool EventTranslator::TranslateCoverEvent(XEvent& in, Event& out) {
    if (!IsPress(in.xbutton))
        return false;
    X11Window* owner = windows_.FindCoverOwner(in.xbutton.window);
    if (!owner)
        return false;
    out.Type = EventType::CloseRequest;
    out.Target = owner;
    return true;
}

bool EventTranslator::ChangesTheStack(const XEvent& in) {
    // What can put another window over ours: a window mapped, restacked or taken into a frame.
    return in.type == MapNotify || in.type == ConfigureNotify || in.type == CirculateNotify ||
           in.type == ReparentNotify;
}

void EventTranslator::KeepOnTop() {
    // Changes of our own windows' stacking tell nothing: they come from our own requests
    // or lie under the ones that matter.
    std::vector<::Window> ours;
    for (X11Window* window : windows_.All()) {
        if (window->Hosted())
            continue;
        ours.push_back(window->TopLevel());
        for (::Window cover : window->Covers())
            ours.push_back(cover);
    }
    for (X11Window* window : windows_.All()) {
        if (!window->Covered(ours))
            continue;
        if (connection_.ManagerBypassed()) {
            // Our own windows, the error box above the full-screen one, keep their order.
            window->Raise(false);
            for (X11Window* shown : windows_.Shown())
                if (shown != window)
                    shown->Raise(shown == windows_.KeyboardTarget());
        } else if (!window->AskToBeRaised()) {
            connection_.BypassManager();
            for (X11Window* each : windows_.All())
                each->TakeFromManager();
        }
    }
}

bool EventTranslator::FollowMonitors(Event& out) {
    bool reported = false;
    for (X11Window* window : windows_.All()) {
        const X11Window::Change change = window->FollowMonitors(connection_.Monitors());
        // A full-screen window of our own hears of its new size from the server; only a
        // hosted one, whose host's window stays as it was, needs telling here. There is
        // at most one.
        if (!reported)
            reported = Report(window, change, out);
    }
    return reported;
}

}  // namespace platform::x11
