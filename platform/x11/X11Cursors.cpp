#include "X11Cursors.h"

#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CursorShapes.h"

namespace platform::x11 {

namespace {

// The cursors are drawn here, from the shapes every port shares, rather than taken from the
// server's cursor font, which Xlib would hand to a themed-cursor library it loads on the fly.
// A cursor from its shape as RENDER's ARGB cursor, which the server takes as it is. Only
// without RENDER (0.5 or later) does it go through a bitmap cursor, the call that makes Xlib
// load a cursor-theme library and search the themes for a look-alike.
::Cursor MakeCursor(Display* display, ::Window root, const CursorDrawing& shape) {
    const int width = shape.Width;
    const int height = shape.Height;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool render = XRenderQueryExtension(display, &eventBase, &errorBase) &&
                        XRenderQueryVersion(display, &major, &minor) && (major > 0 || minor >= 5);
    XRenderPictFormat* argb =
        render ? XRenderFindStandardFormat(display, PictStandardARGB32) : nullptr;
    if (argb) {
        // Xlib frees the image's data with the image.
        auto* pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const char c = shape.Rows[y][x];
                pixels[y * width + x] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0u;
            }
        Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 32);
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XImage* image =
            XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 32, ZPixmap, 0,
                         reinterpret_cast<char*>(pixels), static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 32, width * 4);
        XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        XDestroyImage(image);
        XFreeGC(display, gc);
        Picture picture = XRenderCreatePicture(display, pixmap, argb, 0, nullptr);
        ::Cursor cursor = XRenderCreateCursor(display, picture, static_cast<unsigned>(shape.HotX),
                                              static_cast<unsigned>(shape.HotY));
        XRenderFreePicture(display, picture);
        XFreePixmap(display, pixmap);
        return cursor;
    }
    const int stride = (width + 7) / 8;
    std::vector<char> source(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    std::vector<char> mask(source.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const char c = shape.Rows[y][x];
            const size_t byte = static_cast<size_t>(y * stride + x / 8);
            const char bit = static_cast<char>(1 << (x % 8));
            if (c == 'X')
                source[byte] |= bit;
            if (c == 'X' || c == '.')
                mask[byte] |= bit;
        }
    Pixmap sourceMap = XCreateBitmapFromData(
        display, root, source.data(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    Pixmap maskMap = XCreateBitmapFromData(display, root, mask.data(), static_cast<unsigned>(width),
                                           static_cast<unsigned>(height));
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    ::Cursor cursor =
        XCreatePixmapCursor(display, sourceMap, maskMap, &black, &white,
                            static_cast<unsigned>(shape.HotX), static_cast<unsigned>(shape.HotY));
    XFreePixmap(display, sourceMap);
    XFreePixmap(display, maskMap);
    return cursor;
}

}  // namespace

::Cursor MakeArrowCursor(Display* display, ::Window root) {
    return MakeCursor(display, root, ArrowCursorShape);
}

::Cursor MakeCrossCursor(Display* display, ::Window root) {
    return MakeCursor(display, root, CrossCursorShape);
}

}  // namespace platform::x11
