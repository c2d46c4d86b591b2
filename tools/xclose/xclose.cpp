// Asks X windows to close the way a window manager's close button does: a WM_PROTOCOLS
// client message carrying WM_DELETE_WINDOW, sent to each window given by id (uses $DISPLAY).
// `xdotool windowclose` destroys the window instead, which no user can do to a program.
//
//   xclose 0x200007 [more ids...]
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool failed = false;

int ReportError(Display* display, XErrorEvent* error) {
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "xclose: window 0x%lx: %s\n", error->resourceid, text);
    failed = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xclose WINDOW-ID...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xclose: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ReportError);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long window = std::strtoul(argv[i], &end, 0);
        if (!end || *end || window == 0) {
            std::fprintf(stderr, "xclose: not a window id: %s\n", argv[i]);
            failed = true;
            continue;
        }
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window;
        message.xclient.message_type = protocols;
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(deleteWindow);
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &message);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return failed ? 1 : 0;
}
