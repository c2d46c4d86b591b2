#include "Bitmap.h"

#include <cstdint>
#include <cstdlib>

#include "Canvas.h"
#include "Exception.h"
#include "Memory.h"

namespace {
// Smaller blocks come from the heap, mostly backed already.
constexpr size_t LargeBlock = 64 * 1024;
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
    // A decode writes every pixel right after this: backed in one go, not a fault a page.
    if (static_cast<size_t>(stride) * height >= LargeBlock)
        platform::BackAtOnce(pixels, static_cast<size_t>(stride) * height + 1);
    pixels_.reset(pixels);
    width_ = width;
    height_ = height;
    stride_ = stride;
    Changed();
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    canvas->StretchBlt(rect, Pixels());
}
