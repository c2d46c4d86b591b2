// Screenshots of an X display (uses $DISPLAY), for the scripts that run the saver on a
// private virtual display.
//
//   xshot out.png
//     Writes a PNG of the whole screen.
//   xshot --wait-lit TIMEOUT_MS X,Y,W,H [X,Y,W,H ...]
//     Waits until at least a tenth of the pixels of every rectangle is not black, then
//     prints the wall-clock time it saw that (seconds since the epoch, as `date +%s.%N`);
//     exits 1 if that has not happened within TIMEOUT_MS. The scripts use it to tell when
//     the saver's pictures are on the screen.
//   xshot --launch TIMEOUT_MS [--press X,Y] X,Y,W,H [X,Y,W,H ...] -- COMMAND [ARG ...]
//     Starts COMMAND and waits as --wait-lit does; then presses mouse button 1 at X,Y
//     through XTest (without --press: sends SIGTERM) and waits for COMMAND to end. Prints
//     "FRAME_MS EXIT_MS DARK_MS": milliseconds (CLOCK_MONOTONIC) from just before the exec to
//     the areas being lit, from the press to waitpid seeing COMMAND gone, and from the press
//     to the areas being dark again (what COMMAND showed has left the screen). Exits with
//     COMMAND's exit status; 1 if the areas stay dark or COMMAND does not end within
//     TIMEOUT_MS. bench/first_frame.sh uses it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// One channel of a true-color pixel as 8 bits, whatever the display's depth (16, 24, 30).
png_byte Channel(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    int bits = 0;
    while (mask >> (shift + bits) & 1)
        ++bits;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<png_byte>(bits >= 8 ? value >> (bits - 8)
                                           : value << (8 - bits) | value >> (2 * bits - 8));
}

int Screenshot(Display* display, const char* path) {
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "xshot: cannot read the screen\n");
        return 1;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "xshot: cannot write %s\n", path);
        return 1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(attributes.width),
                 static_cast<png_uint_32>(attributes.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(attributes.width) * 3);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            row[3 * x] = Channel(pixel, image->red_mask);
            row[3 * x + 1] = Channel(pixel, image->green_mask);
            row[3 * x + 2] = Channel(pixel, image->blue_mask);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    XDestroyImage(image);
    return 0;
}

struct Area {
    int X, Y, Width, Height;
};

bool Lit(Display* display, const Area& area) {
    // Errors (an area off the screen) come back as a null image, not as an exit.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.X, area.Y,
                              static_cast<unsigned>(area.Width), static_cast<unsigned>(area.Height),
                              AllPlanes, ZPixmap);
    XSetErrorHandler(previous);
    if (!image)
        return false;
    long lit = 0;
    for (int y = 0; y < area.Height; ++y)
        for (int x = 0; x < area.Width; ++x)
            lit += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return lit * 10 >= static_cast<long>(area.Width) * area.Height;
}

bool ParseAreas(char** first, char** last, std::vector<Area>& areas) {
    for (char** arg = first; arg != last; ++arg) {
        Area area{};
        if (std::sscanf(*arg, "%d,%d,%d,%d", &area.X, &area.Y, &area.Width, &area.Height) != 4 ||
            area.Width <= 0 || area.Height <= 0) {
            std::fprintf(stderr, "xshot: '%s' is not X,Y,W,H\n", *arg);
            return false;
        }
        areas.push_back(area);
    }
    return !areas.empty();
}

// Polls every 2 ms until every area is lit; false at the deadline.
bool PollLit(Display* display, const std::vector<Area>& areas,
             std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        bool all = true;
        for (const Area& area : areas)
            all = all && Lit(display, area);
        if (all)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int WaitLit(Display* display, int argc, char** argv) {
    const long timeoutMs = std::atol(argv[2]);
    std::vector<Area> areas;
    if (!ParseAreas(argv + 3, argv + argc, areas))
        return 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!PollLit(display, areas, deadline)) {
        std::fprintf(stderr, "xshot: the areas are still dark after %ld ms\n", timeoutMs);
        return 1;
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    return 0;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

int Launch(Display* display, int argc, char** argv) {
    const long timeoutMs = std::atol(argv[2]);
    int next = 3;
    bool press = false;
    int pressX = 0, pressY = 0;
    if (next + 1 < argc && std::strcmp(argv[next], "--press") == 0) {
        press = std::sscanf(argv[next + 1], "%d,%d", &pressX, &pressY) == 2;
        if (!press) {
            std::fprintf(stderr, "xshot: '%s' is not X,Y\n", argv[next + 1]);
            return 2;
        }
        next += 2;
    }
    int dash = next;
    while (dash < argc && std::strcmp(argv[dash], "--") != 0)
        ++dash;
    std::vector<Area> areas;
    if (dash + 1 >= argc || !ParseAreas(argv + next, argv + dash, areas)) {
        std::fprintf(stderr, "xshot: --launch needs areas, then -- COMMAND\n");
        return 2;
    }
    // steady_clock is CLOCK_MONOTONIC. The display is open already, so only the fork and
    // the exec lie between this moment and the command's start.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("xshot: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[dash + 1], argv + dash + 1);
        std::perror(argv[dash + 1]);
        _exit(127);
    }
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    if (!PollLit(display, areas, start + timeout)) {
        std::fprintf(stderr, "xshot: the areas are still dark after %ld ms\n", timeoutMs);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }
    const double frameMs = MsSince(start);
    const auto ending = std::chrono::steady_clock::now();
    if (press) {
        XTestFakeMotionEvent(display, -1, pressX, pressY, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    } else {
        kill(child, SIGTERM);
    }
    // The screen is read between looks at the process, so neither waits for the other.
    int status = 0;
    double exitMs = -1, darkMs = -1;
    while (exitMs < 0 || darkMs < 0) {
        if (exitMs < 0 && waitpid(child, &status, WNOHANG) != 0)
            exitMs = MsSince(ending);
        if (darkMs < 0 && std::none_of(areas.begin(), areas.end(),
                                       [&](const Area& area) { return Lit(display, area); }))
            darkMs = MsSince(ending);
        if (std::chrono::steady_clock::now() > ending + timeout) {
            std::fprintf(stderr, "xshot: the command did not %s within %ld ms\n",
                         exitMs < 0 ? "end" : "leave the screen", timeoutMs);
            if (exitMs < 0) {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    std::printf("%.1f %.1f %.1f\n", frameMs, exitMs, darkMs);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Ended by our SIGTERM: that is the expected end of a command without --press.
    return !press && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool wait = argc >= 4 && std::strcmp(argv[1], "--wait-lit") == 0;
    const bool launch = argc >= 6 && std::strcmp(argv[1], "--launch") == 0;
    if (argc != 2 && !wait && !launch) {
        std::fprintf(stderr,
                     "usage: xshot out.png\n"
                     "       xshot --wait-lit TIMEOUT_MS X,Y,W,H [X,Y,W,H ...]\n"
                     "       xshot --launch TIMEOUT_MS [--press X,Y] X,Y,W,H [...] -- COMMAND\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xshot: cannot open the display\n");
        return 1;
    }
    const int status = launch ? Launch(display, argc, argv)
                       : wait ? WaitLit(display, argc, argv)
                              : Screenshot(display, argv[1]);
    XCloseDisplay(display);
    return status;
}
