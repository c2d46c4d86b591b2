// A window manager that never maps anything: it takes the redirect of the root window's
// children, so every other client's map request comes to it, announces itself as a
// window manager does (_NET_SUPPORTING_WM_CHECK), and drops every request it gets. For the
// tests of a program that must stay in control on such a desktop.
//
//   hostile_window_manager        (on the display DISPLAY names)
//
// Exits with 2 when another window manager runs, and through Xlib's handler when the
// server goes away.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <initializer_list>

namespace {

bool redirectRefused = false;

int OnError(Display*, XErrorEvent* error) {
    // Only one client may redirect the root's children: BadAccess says another has.
    if (error->error_code == BadAccess)
        redirectRefused = true;
    return 0;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "hostile_window_manager: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(OnError);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (redirectRefused) {
        std::fprintf(stderr, "hostile_window_manager: another window manager runs\n");
        return 2;
    }
    // The announcement: the root and a window of our own name each other.
    const Window check = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window window : {check, root})
        XChangeProperty(display, window, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    const char name[] = "hostile";
    XChangeProperty(display, check, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), sizeof name - 1);
    XSync(display, False);
    // MapRequest, ConfigureRequest, CirculateRequest: none is granted.
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
