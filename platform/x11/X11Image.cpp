#include "X11Image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Memory.h"

namespace platform::x11 {

namespace {

// Room for one mark: a pixel of the widest pixmap format.
constexpr size_t MarkBytes = 4;

}  // namespace

Image::Image(Connection& connection, const VisualFormat& format, int width, int height)
    : connection_(connection), format_(format), width_(width), height_(height) {
    if (connection_.SharedMemory())
        MakeShared();
    if (shared_)
        MakeStaging();
    if (!image_)
        MakePlain();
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
    // Backed only once the first frame has gone out (see Put): that frame lights only part of
    // a window the server shows black, and backing all of it first cost the start a third of
    // its time.
    backLater_ = true;
    XShmAttach(display, &segment_);
    shared_ = true;
}

// Attached beside the image, so the caller's error trap tells of both.
void Image::MakeStaging() {
    staging_.shmid = shmget(IPC_PRIVATE, StagingBytes + MarkCount * MarkBytes, IPC_CREAT | 0600);
    if (staging_.shmid < 0)
        return;
    void* address = shmat(staging_.shmid, nullptr, 0);
    shmctl(staging_.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1))
        return;
    staging_.shmaddr = static_cast<char*>(address);
    staging_.readOnly = False;
    XShmAttach(connection_.Raw(), &staging_);
    staged_ = true;
    MakeMarks();
}

void Image::MakePlain() {
    Display* display = connection_.Raw();
    const int pad = 32;
    const int bytesPerPixel = format_.Layout.BitsPerPixel / 8;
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
        std::free(data);
        throw Error("XCreateImage failed for a window image of " + std::to_string(width_) + "x" +
                    std::to_string(height_));
    }
}

void Image::Release() {
    if (marks_) {
        XFreeGC(connection_.Raw(), marksGc_);
        XFreePixmap(connection_.Raw(), marks_);
        marks_ = 0;
    }
    if (staged_) {
        XShmDetach(connection_.Raw(), &staging_);
        shmdt(staging_.shmaddr);
        staged_ = false;
    }
    if (!image_)
        return;
    if (shared_) {
        // The server lets go of the segment after the puts before this request; our mapping
        // can go at once.
        XShmDetach(connection_.Raw(), &segment_);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        shared_ = false;
    }
    XDestroyImage(image_);
    image_ = nullptr;
}

void Image::DropMarks() {
    if (!marks_)
        return;
    // The server has neither; what it says of their freeing is dropped.
    XFreeGC(connection_.Raw(), marksGc_);
    marks_ = 0;
}

void Image::FallBackToPlain() {
    if (!shared_)
        return;
    // The attach failed: there is nothing to detach on the server's side.
    DropMarks();
    backLater_ = false;
    if (staged_) {
        shmdt(staging_.shmaddr);
        staged_ = false;
    }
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
    return {reinterpret_cast<uint32_t*>(image_->data), width_, height_, image_->bytes_per_line / 4};
}

void Image::Convert(const TRect& rect) {
    const PixelLayout& layout = format_.Layout;
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        const uint32_t* from = drawn_.data() + static_cast<size_t>(y) * width_;
        char* row = image_->data + static_cast<size_t>(y) * image_->bytes_per_line;
        if (layout.BitsPerPixel == 16) {
            auto* to = reinterpret_cast<uint16_t*>(row);
            for (int x = rect.Left; x < rect.Right; ++x) {
                const auto pixel = static_cast<uint16_t>(layout.Convert(from[x]));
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

// Made in the caller's error trap too: a server without such pixmaps refuses them with an
// error of their own (DropMarks), asked of it in no round trip more.
void Image::MakeMarks() {
    Display* display = connection_.Raw();
    marks_ = XShmCreatePixmap(display, connection_.Root(), staging_.shmaddr + StagingBytes,
                              &staging_, MarkCount, 1, static_cast<unsigned>(image_->depth));
    XGCValues values{};
    values.foreground = 1;
    values.graphics_exposures = False;
    marksGc_ = XCreateGC(display, marks_, GCForeground | GCGraphicsExposures, &values);
}

char* Image::MarkAt(int mark) const {
    // The pixmap's pixels lie next to each other, each as wide as the image's.
    return staging_.shmaddr + StagingBytes +
           static_cast<size_t>(mark) * (static_cast<size_t>(image_->bits_per_pixel) / 8);
}

bool Image::Read(const Staged& staged, unsigned long handled) const {
    if (staged.Serial <= handled)
        return true;
    if (staged.Mark < 0)
        return false;
    // The server sets the mark after it has read the stretch, so what it wrote there before
    // is seen once the mark is.
    const char* mark = MarkAt(staged.Mark);
    if (image_->bits_per_pixel == 16)
        return __atomic_load_n(reinterpret_cast<const uint16_t*>(mark), __ATOMIC_ACQUIRE) != 0;
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(mark), __ATOMIC_ACQUIRE) != 0;
}

bool Image::PutStaged(Drawable drawable, GC gc, const std::vector<TRect>& rects, TPoint origin) {
    const size_t bytesPerPixel = static_cast<size_t>(image_->bits_per_pixel) / 8;
    // The server takes the rows of a piece padded as its own scanlines are.
    const size_t pad = static_cast<size_t>(image_->bitmap_pad) / 8;
    auto rowBytes = [&](const TRect& r) {
        return (static_cast<size_t>(r.Width()) * bytesPerPixel + pad - 1) / pad * pad;
    };
    size_t size = 0;
    for (const TRect& r : rects)
        size += rowBytes(r) * static_cast<size_t>(r.Height());
    if (size > StagingBytes)
        return false;
    // Events carry the number of the last request the server handled: what it read up to.
    // None come while nobody touches the screen; the marks tell without them.
    Display* display = connection_.Raw();
    const unsigned long handled = LastKnownRequestProcessed(display);
    inStaging_.erase(std::remove_if(inStaging_.begin(), inStaging_.end(),
                                    [&](const Staged& s) { return Read(s, handled); }),
                     inStaging_.end());
    // All read: the copies start again at the front, so a steady tick's strips keep to the
    // same few pages.
    if (inStaging_.empty())
        stagingNext_ = 0;
    size_t begin = stagingNext_ + size <= StagingBytes ? stagingNext_ : 0;
    for (const Staged& s : inStaging_)
        if (s.Begin < begin + size && begin < s.End)
            return false;
    int mark = -1;
    if (marks_) {
        // Free unless all the marks are out: a present beyond them is known read by its serial.
        mark = nextMark_;
        for (const Staged& s : inStaging_)
            if (s.Mark == mark)
                mark = -1;
    }
    XImage piece = *image_;
    size_t at = begin;
    for (const TRect& r : rects) {
        const size_t stride = rowBytes(r);
        char* to = staging_.shmaddr + at;
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(to + static_cast<size_t>(y - r.Top) * stride,
                        image_->data + static_cast<size_t>(y) * image_->bytes_per_line +
                            static_cast<size_t>(r.Left) * bytesPerPixel,
                        static_cast<size_t>(r.Width()) * bytesPerPixel);
        piece.width = r.Width();
        piece.height = r.Height();
        piece.bytes_per_line = static_cast<int>(stride);
        piece.data = to;
        piece.obdata = reinterpret_cast<char*>(&staging_);
        XShmPutImage(display, drawable, gc, &piece, 0, 0, origin.X + r.Left, origin.Y + r.Top,
                     static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), False);
        at += stride * static_cast<size_t>(r.Height());
    }
    if (mark >= 0) {
        // Cleared while no request of ours that sets it is left for the server to handle.
        std::memset(MarkAt(mark), 0, static_cast<size_t>(image_->bits_per_pixel) / 8);
        XFillRectangle(display, marks_, marksGc_, mark, 0, 1, 1);
        nextMark_ = (mark + 1) % MarkCount;
    }
    inStaging_.push_back({begin, at, NextRequest(display) - 1, mark});
    stagingNext_ = at;
    return true;
}

bool Image::Put(Drawable drawable, GC gc, const std::vector<TRect>& rects, TPoint origin) {
    Display* display = connection_.Raw();
    size_t area = 0;
    for (const TRect& r : rects)
        area += static_cast<size_t>(r.Width()) * r.Height();
    if (!drawn_.empty())
        for (const TRect& r : rects)
            Convert(r);
    if (shared_ && staged_ && area <= StagedPixels && PutStaged(drawable, gc, rects, origin))
        return false;
    const bool copied = !shared_ || area <= CopiedPixels;
    for (size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        if (!copied) {
            // Completions come in order: the last put's tells of all of them.
            const bool last = i + 1 == rects.size();
            XShmPutImage(display, drawable, gc, image_, r.Left, r.Top, origin.X + r.Left,
                         origin.Y + r.Top, static_cast<unsigned>(r.Width()),
                         static_cast<unsigned>(r.Height()), last ? True : False);
        } else {
            // Into the requests: the pixels are out of the image once the call returns.
            XPutImage(display, drawable, gc, image_, r.Left, r.Top, origin.X + r.Left,
                      origin.Y + r.Top, static_cast<unsigned>(r.Width()),
                      static_cast<unsigned>(r.Height()));
        }
    }
    if (backLater_) {
        // Fresh memory that a later whole paint (the first press's) would otherwise fault in
        // a page at a time; the server reads the first frame meanwhile.
        backLater_ = false;
        XFlush(display);
        BackAtOnce(segment_.shmaddr, static_cast<size_t>(image_->bytes_per_line) * height_);
    }
    return !copied && !rects.empty();
}

}  // namespace platform::x11
