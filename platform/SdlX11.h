// What the SDL port does with Xlib itself, beside SDL: its error handler, and the X
// connection it waits on. Private to the SDL port; Xlib's headers stay out of this one
// (their macros clash with ordinary names).
#pragma once

struct SDL_Window;

namespace platform::sdlx11 {

// An X error on a window that we destroyed is the late end of a message sent to it, not a
// fault: our handler drops BadWindow for X_SendEvent on such windows and passes every other
// error on to the handler that was there before.
//
// Installed before SDL_Init, so that SDL's own handler passes errors on to ours and SDL puts
// ours back (not Xlib's, which ends the process) before it closes its connections, where
// errors still in flight are read. Removed after SDL_Quit.
void InstallErrorHandler();
void RemoveErrorHandler();
// Remembers the X window behind `window`; call it before SDL destroys the window.
void NoteWindowGoing(SDL_Window* window);

// Puts the full-screen state in a hidden window's _NET_WM_STATE, which a window manager
// reads when it maps the window; without one the property does nothing. Keeps what SDL put
// there. Does nothing for a window that is not SDL's X11 window.
void AskFullScreenAtMap(SDL_Window* window);

// Gives a hidden window a black background, which the X server paints wherever the window
// shows and nothing has been drawn yet (SDL leaves it without one: whatever was on the
// screen stays there). False when that could not be done.
bool ShowBlackUntilPresented(SDL_Window* window);

// SDL's connection to the X server, as found through one of its windows.
struct Connection {
    void* Display = nullptr;  // Xlib's Display*
    int Fd = -1;
};
Connection ConnectionOf(SDL_Window* window);
// Sends the requests still buffered; true when events have already been read from the
// server and wait in a queue (so the connection will not turn readable for them).
bool FlushAndCheckQueued(const Connection& connection);
// True when Xlib's queue holds events already; no system call.
bool HasQueuedEvents(const Connection& connection);

}  // namespace platform::sdlx11
