// How the X server's events read as the windowing layer's: one X event in, at most one of
// ours out. Some do their work on the way and give nothing: a shared-memory completion is
// counted, a change of monitors moves the full-screen windows and their covers, a window
// manager's ping is answered. Private to the X11 port; the UI thread's.
#pragma once

#include "Platform.h"

union _XEvent;

namespace platform {
class X11Window;
}  // namespace platform

namespace platform::x11 {

class Connection;
class PutCompletions;
class WindowList;

class EventTranslator {
public:
    EventTranslator(Connection& connection, const WindowList& windows, PutCompletions& completions);

    // False for events that are not passed on.
    bool Translate(_XEvent& in, Event& out);

private:
    // The pointer's place is counted from the window's surface.
    bool TranslateMotion(const X11Window& target, _XEvent& in, Event& out);
    bool TranslateButton(const X11Window& target, _XEvent& in, Event& out);
    bool TranslateKey(_XEvent& in, Event& out);
    bool TranslateClientMessage(_XEvent& in, Event& out);
    bool TranslateCoverEvent(_XEvent& in, Event& out);
    bool FollowMonitors(Event& out);
    // Whether a change of the root's children is one that may put a window over ours.
    static bool ChangesTheStack(const _XEvent& in);
    // Another program's window may have come over a full-screen one of ours.
    void KeepOnTop();

    Connection& connection_;
    const WindowList& windows_;
    PutCompletions& completions_;
    unsigned heldButtons_ = 0;  // ShiftFlags of the mouse buttons down
};

}  // namespace platform::x11
