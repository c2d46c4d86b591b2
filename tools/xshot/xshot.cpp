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
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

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
            row[3 * x] = static_cast<png_byte>(pixel >> 16);
            row[3 * x + 1] = static_cast<png_byte>(pixel >> 8);
            row[3 * x + 2] = static_cast<png_byte>(pixel);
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

int WaitLit(Display* display, int argc, char** argv) {
    const long timeoutMs = std::atol(argv[2]);
    std::vector<Area> areas;
    for (int i = 3; i < argc; ++i) {
        Area area{};
        if (std::sscanf(argv[i], "%d,%d,%d,%d", &area.X, &area.Y, &area.Width, &area.Height) != 4 ||
            area.Width <= 0 || area.Height <= 0) {
            std::fprintf(stderr, "xshot: '%s' is not X,Y,W,H\n", argv[i]);
            return 2;
        }
        areas.push_back(area);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool all = true;
        for (const Area& area : areas)
            all = all && Lit(display, area);
        if (all) {
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            return 0;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "xshot: the areas are still dark after %ld ms\n", timeoutMs);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool wait = argc >= 4 && std::strcmp(argv[1], "--wait-lit") == 0;
    if (argc != 2 && !wait) {
        std::fprintf(stderr,
                     "usage: xshot out.png\n"
                     "       xshot --wait-lit TIMEOUT_MS X,Y,W,H [X,Y,W,H ...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xshot: cannot open the display\n");
        return 1;
    }
    const int status = wait ? WaitLit(display, argc, argv) : Screenshot(display, argv[1]);
    XCloseDisplay(display);
    return status;
}
