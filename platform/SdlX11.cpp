#include "SdlX11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstddef>

namespace platform::sdlx11 {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

std::atomic<ErrorHandler> previousHandler{nullptr};

// The last windows destroyed, for the error handler, which may run on any thread that reads
// from an X connection. Ids are handed out afresh by each connection, so a short memory is
// enough for messages that were already on their way.
constexpr size_t RememberedWindows = 64;
std::atomic<unsigned long> goneWindows[RememberedWindows];
std::atomic<size_t> nextGone{0};

bool WentAway(unsigned long id) {
    if (id == 0)
        return false;
    for (const auto& gone : goneWindows)
        if (gone.load(std::memory_order_relaxed) == id)
            return true;
    return false;
}

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent &&
        WentAway(error->resourceid))
        return 0;
    ErrorHandler previous = previousHandler.load();
    return previous ? previous(display, error) : 0;
}

}  // namespace

void InstallErrorHandler() {
    ErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError)
        previousHandler = previous;
}

void RemoveErrorHandler() {
    XSetErrorHandler(previousHandler.load());
}

void NoteWindowGoing(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    size_t slot = nextGone.fetch_add(1) % RememberedWindows;
    goneWindows[slot].store(info.info.x11.window);
}

void AskFullScreenAtMap(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return;
    Display* display = info.info.x11.display;
    char* names[] = {const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_FULLSCREEN")};
    Atom atoms[2];
    // One round trip for both; SDL has made them already.
    if (!XInternAtoms(display, names, 2, False, atoms))
        return;
    XChangeProperty(display, info.info.x11.window, atoms[0], XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&atoms[1]), 1);
}

bool ShowBlackUntilPresented(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    // Pixel value 0 is black in the true-color visuals behind these formats.
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    XSetWindowBackground(info.info.x11.display, info.info.x11.window, 0);
    return true;
}

Connection ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return {};
    return {info.info.x11.display, ConnectionNumber(info.info.x11.display)};
}

bool FlushAndCheckQueued(const Connection& connection) {
    // Also takes events that XCB read while waiting for a reply: the socket shows no sign
    // of those.
    return XPending(static_cast<Display*>(connection.Display)) > 0;
}

bool HasQueuedEvents(const Connection& connection) {
    return XEventsQueued(static_cast<Display*>(connection.Display), QueuedAlready) > 0;
}

}  // namespace platform::sdlx11
