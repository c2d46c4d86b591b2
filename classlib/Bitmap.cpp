#include "Bitmap.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>

#include "Canvas.h"
#include "Exception.h"

namespace {

// A picture's pixels are written whole right after this (a decode): backing them in one call
// spares a page fault per page, which on a virtual machine cost several milliseconds a picture.
// Best effort, and only where the system offers it.
void BackAtOnce(void* memory, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || size < static_cast<size_t>(pageSize) * 16)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = start & ~static_cast<uintptr_t>(pageSize - 1);
    madvise(reinterpret_cast<void*>(first), start + size - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)size;
#endif
}

}  // namespace

void TBitmap::SetSize(int width, int height) {
    pixels_.reset();
    width_ = height_ = stride_ = 0;
    if (width <= 0 || height <= 0)
        return;
    if (int64_t{width} * height > MaxPixels)
        throw EOutOfMemory();
    int stride = (width * 3 + 3) & ~3;
    // calloc: large blocks come from the system already zeroed, so black costs nothing.
    // One spare byte: the stretch reads each pixel as a four-byte word.
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride) * height + 1, 1));
    if (!pixels)
        throw EOutOfMemory();
    BackAtOnce(pixels, static_cast<size_t>(stride) * height + 1);
    pixels_.reset(pixels);
    width_ = width;
    height_ = height;
    stride_ = stride;
    Changed();
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    canvas->StretchBlt(rect, Pixels());
}
