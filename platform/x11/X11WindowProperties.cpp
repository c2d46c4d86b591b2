#include "X11WindowProperties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "X11Connection.h"

namespace platform::x11 {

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

void SetProperties(Connection& connection, ::Window window, const WindowOptions& options,
                   ::Window owner, int width, int height) {
    Display* display = connection.Raw();
    const Atoms& atoms = connection.Names();

    Atom protocols[] = {atoms.WmDeleteWindow, atoms.NetWmPing};
    XSetWMProtocols(display, window, protocols, 2);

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
        sizeHints.min_width = sizeHints.max_width = width;
        sizeHints.min_height = sizeHints.max_height = height;
    }
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, &sizeHints, &wmHints,
                     &classHint);

    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0)
        XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host),
                        static_cast<int>(std::strlen(host)));
    SetLongs(display, window, atoms.NetWmPid, XA_CARDINAL, {static_cast<long>(getpid())});
    SetTitle(connection, window, options.Title);

    if (options.Borderless || options.FullScreen) {
        // Motif's hints, which window managers still read: decorations given, none of them.
        SetLongs(display, window, atoms.MotifWmHints, atoms.MotifWmHints, {2, 0, 0, 0, 0});
    }
    if (options.FullScreen) {
        // Read by a window manager as it maps the window; without one it does nothing.
        SetLongs(display, window, atoms.NetWmState, XA_ATOM,
                 {static_cast<long>(atoms.NetWmStateAbove),
                  static_cast<long>(atoms.NetWmStateFullscreen)});
        SetLongs(display, window, atoms.NetWmBypassCompositor, XA_CARDINAL, {1});
    }
    if (options.Dialog) {
        // Kept above the full-screen window. A dialog, not a utility window: window managers often
        // refuse those the focus, and the box must take the keyboard.
        SetLongs(display, window, atoms.NetWmWindowType, XA_ATOM,
                 {static_cast<long>(atoms.NetWmWindowTypeDialog)});
        SetLongs(display, window, atoms.NetWmState, XA_ATOM,
                 {static_cast<long>(atoms.NetWmStateAbove)});
        if (owner)
            XSetTransientForHint(display, window, owner);
    }
}

void SetTitle(Connection& connection, ::Window window, const std::string& utf8) {
    Display* display = connection.Raw();
    const Atoms& atoms = connection.Names();
    auto bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    XChangeProperty(display, window, atoms.NetWmName, atoms.Utf8String, 8, PropModeReplace, bytes,
                    length);
    // The old property for older window managers: Latin-1 by rule, so UTF-8 says what it is.
    XChangeProperty(display, window, XA_WM_NAME, IsAscii(utf8) ? XA_STRING : atoms.Utf8String, 8,
                    PropModeReplace, bytes, length);
}

void SetIcon(Connection& connection, ::Window window, const std::vector<uint32_t>& argb, int width,
             int height) {
    // Format 32 properties travel as longs in Xlib, whatever their width.
    std::vector<long> data;
    data.reserve(argb.size() + 2);
    data.push_back(width);
    data.push_back(height);
    for (uint32_t pixel : argb)
        data.push_back(static_cast<long>(pixel));
    SetLongs(connection.Raw(), window, connection.Names().NetWmIcon, XA_CARDINAL, data);
}

void SetUserTimeNow(Connection& connection, ::Window window) {
    SetLongs(connection.Raw(), window, connection.Names().NetWmUserTime, XA_CARDINAL,
             {static_cast<long>(connection.ServerTime(window))});
}

// Some window managers read the property only now and then as they map a window, and tile
// it with a title bar when they missed it; a running one takes this message whenever it comes.
// It comes after the map request, which the manager handles first. Without a manager nobody
// listens, and the window waits for nobody. Above and full screen go one at a time, above
// first: some managers keep a window in one layer only, and the one asked for last wins.
void AskForFullScreen(Connection& connection, ::Window window, bool add) {
    Display* display = connection.Raw();
    const Atoms& atoms = connection.Names();
    constexpr long Remove = 0, Add = 1, FromAnApplication = 1;
    for (Atom state : {atoms.NetWmStateAbove, atoms.NetWmStateFullscreen}) {
        if (!add && state == atoms.NetWmStateAbove)
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atoms.NetWmState;
        event.xclient.format = 32;
        event.xclient.data.l[0] = add ? Add : Remove;
        event.xclient.data.l[1] = static_cast<long>(state);
        event.xclient.data.l[3] = FromAnApplication;
        XSendEvent(display, connection.Root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
}

void Activate(Connection& connection, ::Window window) {
    Display* display = connection.Raw();
    const Atoms& atoms = connection.Names();
    const Time now = connection.ServerTime(window);
    SetLongs(display, window, atoms.NetWmUserTime, XA_CARDINAL, {static_cast<long>(now)});
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms.NetActiveWindow;
    event.xclient.format = 32;
    constexpr long FromAnApplication = 1;
    event.xclient.data.l[0] = FromAnApplication;
    event.xclient.data.l[1] = static_cast<long>(now);
    event.xclient.data.l[2] = 0;
    XSendEvent(display, connection.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

}  // namespace platform::x11
