#include "X11Image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "Memory.h"

namespace platform::x11 {

Image::Image(Connection& connection, const VisualFormat& format, int width, int height)
    : connection_(connection), format_(format), width_(width), height_(height) {
    if (connection_.SharedMemory())
        MakeShared();
    // MakeShared leaves image_ null when it fails, and that alone leads here.
    if (!image_)
        MakePlain();
    // Whether drawn_ is empty later tells Pixels and Put if conversion is needed.
    if (!format_.Layout.Direct)
        drawn_.assign(static_cast<size_t>(width_) * height_, 0);
}

Image::~Image() {
    Release();
}

void Image::MakeShared() {
    Display* display = connection_.Raw();
    image_ = XShmCreateImage(display, format_.TheVisual, format_.Depth, ZPixmap, nullptr, &segment_,
                             width_, height_);
    if (!image_)
        return;
    const size_t size = static_cast<size_t>(image_->bytes_per_line) * height_;
    segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    // shmat reports failure as address -1, so a failed shmget is given the same value and one test
    // covers both.
    void* address =
        segment_.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment_.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        if (segment_.shmid >= 0)
            shmctl(segment_.shmid, IPC_RMID, nullptr);
        XDestroyImage(image_);
        image_ = nullptr;
        return;
    }
    // Marked for removal at once: the segment goes when the server and we have let it go,
    // even if the program dies. Linux still lets the server attach it.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    segment_.shmaddr = image_->data = static_cast<char*>(address);
    segment_.readOnly = False;
    // Fresh memory that the first paint would otherwise fault in a page at a time; a
    // vertical line alone reaches nearly every page.
    BackAtOnce(address, size);
    // This only queues the request, so shared_ is set before the server has accepted the segment.
    XShmAttach(display, &segment_);
    shared_ = true;
}

void Image::MakePlain() {
    Display* display = connection_.Raw();
    const int pad = 32;
    const int bytesPerPixel = format_.Layout.BitsPerPixel / 8;
    // Rounds each row up to whole 4-byte units: 5 pixels of 16 bits take 10 bytes, and (10 + 3) /
    // 4 * 4 gives 12.
    const int bytesPerLine = (width_ * bytesPerPixel + pad / 8 - 1) / (pad / 8) * (pad / 8);
    const size_t size = static_cast<size_t>(bytesPerLine) * height_;
    char* data = static_cast<char*>(std::calloc(size, 1));
    BackAtOnce(data, size);
    if (!data)
        throw Error("out of memory for a window image of " + std::to_string(width_) + "x" +
                    std::to_string(height_));
    image_ = XCreateImage(display, format_.TheVisual, format_.Depth, ZPixmap, 0, data, width_,
                          height_, pad, bytesPerLine);
    if (!image_) {
        // Had the XImage been made, it would own data and XDestroyImage would free it; without one
        // it is freed here.
        std::free(data);
        throw Error("XCreateImage failed for a window image of " + std::to_string(width_) + "x" +
                    std::to_string(height_));
    }
}

void Image::Release() {
    if (!image_)
        return;
    if (shared_) {
        // The server lets go of the segment after the puts before this request; our mapping
        // can go at once.
        XShmDetach(connection_.Raw(), &segment_);
        shmdt(segment_.shmaddr);
        // The address is unmapped now, so the image must not keep it when it is destroyed.
        image_->data = nullptr;
        shared_ = false;
    }
    XDestroyImage(image_);
    image_ = nullptr;
}

// Pixels must be called again afterwards, since for a directly drawn image its earlier address lay
// in the segment unmapped here. image_ and shared_ are cleared before MakePlain, which may throw,
// so that Release finds nothing to free twice.
void Image::FallBackToPlain() {
    if (!shared_)
        return;
    // The attach failed: there is nothing to detach on the server's side.
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    shared_ = false;
    MakePlain();
}

PixelBuffer Image::Pixels() {
    if (!drawn_.empty())
        return {drawn_.data(), width_, height_, width_};
    // The last value is the row length in pixels, not bytes, hence the division by 4.
    return {reinterpret_cast<uint32_t*>(image_->data), width_, height_, image_->bytes_per_line / 4};
}

void Image::Convert(const TRect& rect) {
    const PixelLayout& layout = format_.Layout;
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        // The two buffers have rows of different length: with 5 pixels of 16 bits in plain memory,
        // row 2 starts at word 10 of drawn_ but at byte 24 of the image.
        const uint32_t* from = drawn_.data() + static_cast<size_t>(y) * width_;
        char* row = image_->data + static_cast<size_t>(y) * image_->bytes_per_line;
        if (layout.BitsPerPixel == 16) {
            auto* to = reinterpret_cast<uint16_t*>(row);
            for (int x = rect.Left; x < rect.Right; ++x) {
                const auto pixel = static_cast<uint16_t>(layout.Convert(from[x]));
                // Swapped only after narrowing to 16 bits, so 0xF800 becomes 0x00F8.
                to[x] = layout.SwapBytes ? static_cast<uint16_t>(__builtin_bswap16(pixel)) : pixel;
            }
        } else {
            auto* to = reinterpret_cast<uint32_t*>(row);
            for (int x = rect.Left; x < rect.Right; ++x) {
                const uint32_t pixel = layout.Convert(from[x]);
                to[x] = layout.SwapBytes ? __builtin_bswap32(pixel) : pixel;
            }
        }
    }
}

bool Image::Put(Drawable drawable, GC gc, const std::vector<TRect>& rects, TPoint origin) {
    Display* display = connection_.Raw();
    size_t area = 0;
    for (const TRect& r : rects)
        area += static_cast<size_t>(r.Width()) * r.Height();
    // A small present travels in the request: its pixels are out of our memory once the call
    // returns, and no completion comes back to wake the program a second time that tick.
    const bool viaSegment = shared_ && area > InRequestPixels;
    for (size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        if (!drawn_.empty())
            Convert(r);
        if (viaSegment) {
            // Completions come in order: the last put's tells of all of them.
            const bool last = i + 1 == rects.size();
            XShmPutImage(display, drawable, gc, image_, r.Left, r.Top, origin.X + r.Left,
                         origin.Y + r.Top, static_cast<unsigned>(r.Width()),
                         static_cast<unsigned>(r.Height()), last ? True : False);
        } else {
            XPutImage(display, drawable, gc, image_, r.Left, r.Top, origin.X + r.Left,
                      origin.Y + r.Top, static_cast<unsigned>(r.Width()),
                      static_cast<unsigned>(r.Height()));
        }
    }
    return viaSegment && !rects.empty();
}

}  // namespace platform::x11
