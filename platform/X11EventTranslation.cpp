/*
 * Turns X events into the port's own events. Translate is the way in: it first lets the connection
 * and the put completions take what is theirs, then finds the window the event is for, and either
 * fills in the result itself or hands over to a helper for the kind of event. True means that
 * `out` is ready to deliver; false means that the X event was used up or ignored, and `out` may
 * then be half filled. heldButtons_ carries the mouse buttons from pointer events over to key
 * events.
 */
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

// Button and key events take their keys from X's state but their buttons from heldButtons_, so the
// two groups are masked apart.
constexpr unsigned Buttons = LeftButton | RightButton | MiddleButton;
constexpr unsigned Modifiers = ShiftKey | AltKey | CtrlKey;

}  // namespace

EventTranslator::EventTranslator(Connection& connection, const WindowList& windows,
                                 PutCompletions& completions)
    : connection_(connection), windows_(windows), completions_(completions) {}

bool EventTranslator::Translate(XEvent& in, Event& out) {
    out = Event{};
    bool monitorChanged = false;
    if (connection_.HandleRandrEvent(in, monitorChanged)) {
        if (monitorChanged)
            FollowMonitor();
        return false;
    }
    if (completions_.Note(in))
        return false;
    X11Window* target = windows_.Find(in.xany.window);
    if (!target)
        return false;
    out.Target = target;
    switch (in.type) {
        case MotionNotify:
            return TranslateMotion(in, out);
        case ButtonPress:
        case ButtonRelease:
            return TranslateButton(in, out);
        case KeyPress:
        case KeyRelease:
            return TranslateKey(in, out);
        case Expose: {
            const XExposeEvent& e = in.xexpose;
            // One uncovering can arrive as several Expose events, where count tells how many still
            // follow. The areas gather in the window, and only the event with count 0 delivers
            // them.
            target->NoteExposed(Bounds(e.x, e.y, e.width, e.height));
            if (e.count > 0)
                return false;
            const TRect exposed = target->TakeExposed();
            out.Type = EventType::Exposed;
            out.X = exposed.Left;
            out.Y = exposed.Top;
            out.Width = exposed.Width();
            out.Height = exposed.Height();
            return true;
        }
        case ConfigureNotify:
            // A ConfigureNotify also comes for a move or a restacking, so NoteSize decides whether
            // there is a resize to report. The new size travels in X and Y, not in Width and
            // Height.
            if (!target->NoteSize(in.xconfigure.width, in.xconfigure.height))
                return false;
            out.Type = EventType::Resized;
            out.X = in.xconfigure.width;
            out.Y = in.xconfigure.height;
            return true;
        case ClientMessage:
            return TranslateClientMessage(in, out);
        case DestroyNotify:
            // A window can also be told of the end of its children; the second test lets only the
            // end of the host's window itself through.
            if (!target->Hosted() || in.xdestroywindow.window != target->Handle())
                return false;
            // The host took its window away: there is nothing left to draw into, and the puts
            // still in flight failed there without a completion to wait for.
            completions_.Forget(target->Handle());
            out = Event{};
            out.Type = EventType::Quit;
            return true;
        default:
            return false;
    }
}

bool EventTranslator::TranslateMotion(XEvent& in, Event& out) {
    // Only the newest position of a run of moves matters.
    Display* display = connection_.Raw();
    XEvent next;
    // QueuedAlready looks only at what Xlib has read, so this never waits. It stops at the first
    // other event, which keeps moves and clicks in order: moves to x 5, 9 and 14 before a press
    // give one move to 14, and the press stays queued.
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != in.xmotion.window)
            break;
        XNextEvent(display, &in);
    }
    heldButtons_ = ModifierFlags(in.xmotion.state) & Buttons;
    out.Type = EventType::MouseMove;
    out.X = in.xmotion.x;
    out.Y = in.xmotion.y;
    out.Shift = ModifierFlags(in.xmotion.state);
    return true;
}

bool EventTranslator::TranslateButton(XEvent& in, Event& out) {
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
    heldButtons_ = ModifierFlags(e.state) & Buttons;
    if (down)
        heldButtons_ |= flag;
    else
        heldButtons_ &= ~flag;
    out.Type = down ? EventType::MouseDown : EventType::MouseUp;
    out.X = e.x;
    out.Y = e.y;
    out.Shift = (ModifierFlags(e.state) & Modifiers) | heldButtons_;
    return true;
}

// The key goes to the window that WindowList names for the keyboard, not to the one X reported it
// on. Keysym index 0 ignores Shift, which travels in the flags instead.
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
        // Only the window changes in the copy: the rest of the message must go back as it came for
        // the window manager to match it.
        reply.xclient.window = connection_.Root();
        XSendEvent(connection_.Raw(), connection_.Root(), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    }
    return false;
}

void EventTranslator::FollowMonitor() {
    for (X11Window* window : windows_.All())
        window->Cover(connection_.Monitor());
}

}  // namespace platform::x11
