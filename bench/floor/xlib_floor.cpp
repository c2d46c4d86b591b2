// The lower bound for any toolkit: the saver's start-up (a window at the screen's size, one
// paint) and its steady schedule straight on Xlib and MIT-SHM. Each update is an
// XShmPutImage that does not wait for the server to finish with the image, then a flush.
// bench/floors.sh runs it beside the saver.
//
// Built twice. xlib_floor's window has no background and its first paint puts the whole
// window. black_floor (FLOOR_BLACK_BACKGROUND=1) has a black background pixel, so the server
// clears the window at the map, and its first paint puts only what the saver's first frame
// lights (floorbench::FirstFrameLit): the cheapest start-up a black saver can have.
//
// Ends on a mouse press (exit 0); SIGTERM keeps its default action. Needs a 24-bit
// TrueColor screen (32 bits a pixel in the image) with MIT-SHM, as the saver's X servers
// have; anything else is reported and ends it with exit code 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Schedule.h"

#ifndef FLOOR_BLACK_BACKGROUND
#define FLOOR_BLACK_BACKGROUND 0
#endif

namespace {

constexpr bool BlackBackground = FLOOR_BLACK_BACKGROUND;
constexpr const char* Name = BlackBackground ? "black_floor" : "xlib_floor";

using Clock = std::chrono::steady_clock;

int Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", Name, what);
    return 1;
}

uint32_t Pixel(const XImage* image, floorbench::Color color) {
    auto channel = [](unsigned long mask, uint8_t value) {
        // The mask's lowest bit tells where the channel sits; 8 bits each at 24-bit depth.
        int shift = 0;
        while (shift < 32 && !(mask >> shift & 1))
            ++shift;
        return static_cast<uint32_t>(value) << shift;
    };
    return channel(image->red_mask, color.R) | channel(image->green_mask, color.G) |
           channel(image->blue_mask, color.B);
}

void Fill(XImage* image, int x, int y, int width, int height, floorbench::Color color) {
    const uint32_t pixel = Pixel(image, color);
    for (int row = y; row < y + height; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(image->data + row * image->bytes_per_line);
        std::fill(line + x, line + x + width, pixel);
    }
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return Fail("cannot open the display (is DISPLAY set?)");
    if (!XShmQueryExtension(display))
        return Fail("the X server has no MIT-SHM");
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    if (DefaultDepth(display, screen) != 24 || visual->c_class != TrueColor)
        return Fail("the screen is not 24-bit TrueColor");

    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image || image->bits_per_pixel != 32)
        return Fail("XShmCreateImage: no 32-bit image");
    shm.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (shm.shmid < 0)
        return Fail("shmget failed");
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(shm.shmid, IPC_RMID, nullptr);
        return Fail("shmat failed");
    }
    shm.readOnly = False;
    // Once the server holds the segment it may go: it then lives only as long as both
    // attachments, so no segment stays behind when SIGTERM ends us. A server that cannot
    // reach our memory (a remote display) fails here with Xlib's error message.
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);

    // xlib_floor: no background, so the server does not clear the whole window at the map
    // only for the image to cover it. black_floor: the server clears it, the image covers
    // only what is lit.
    XSetWindowAttributes attributes{};
    unsigned long valueMask = CWBackPixmap;
    attributes.background_pixmap = None;
    if (BlackBackground) {
        valueMask = CWBackPixel;
        attributes.background_pixel = BlackPixel(display, screen);
    }
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      valueMask, &attributes);
    XSelectInput(display, window, ButtonPressMask);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    // The image is ready before the map, as a program has its first frame drawn before it
    // shows the window.
    const std::vector<floorbench::Rect> firstPuts =
        BlackBackground ? floorbench::FirstFrameLit(width, height)
                        : std::vector<floorbench::Rect>{{0, 0, width, height}};
    for (const floorbench::Rect& put : firstPuts)
        Fill(image, put.X, put.Y, put.Width, put.Height, floorbench::FirstFrame);
    XMapWindow(display, window);
    for (const floorbench::Rect& put : firstPuts)
        XShmPutImage(display, window, gc, image, put.X, put.Y, put.X, put.Y,
                     static_cast<unsigned>(put.Width), static_cast<unsigned>(put.Height), False);
    XFlush(display);

    floorbench::Schedule schedule(width, height);
    const auto tick = std::chrono::milliseconds(floorbench::TickMs);
    auto next = Clock::now() + tick;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress) {
                XCloseDisplay(display);
                return 0;
            }
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (poll(&connection, 1, static_cast<int>(std::max<decltype(wait)>(0, wait))) > 0)
            continue;
        // An interrupted poll ends early.
        if (Clock::now() < next)
            continue;
        next += tick;
        const floorbench::Update update = schedule.Next();
        Fill(image, update.X, update.Y, update.Width, update.Height, update.Fill);
        XShmPutImage(display, window, gc, image, update.X, update.Y, update.X, update.Y,
                     static_cast<unsigned>(update.Width), static_cast<unsigned>(update.Height),
                     False);
        XFlush(display);
    }
}
