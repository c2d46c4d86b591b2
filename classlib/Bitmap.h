// TBitmap: a picture held as pixels, 24 bits each in the order blue, green, red, rows
// rounded up to a multiple of 4 bytes. New rows are black.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Graphic.h"
#include "gfx/Stretch.h"

class TBitmap : public TGraphic {
public:
    // The largest bitmap there is room for: 2^26 pixels, 192 MB. A corrupt picture
    // header claiming more is refused with EOutOfMemory instead of exhausting memory.
    static constexpr int64_t MaxPixels = int64_t{1} << 26;

    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }

    // Sizes the bitmap and blackens it; EOutOfMemory when it cannot be held, in which
    // case the bitmap is left empty.
    void SetSize(int width, int height);
    uint8_t* ScanLine(int row) { return pixels_.get() + static_cast<ptrdiff_t>(row) * stride_; }
    TBgrImage Pixels() const { return {pixels_.get(), width_, height_, stride_}; }

    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    struct TFree {
        void operator()(uint8_t* pixels) const { std::free(pixels); }
    };

    int width_ = 0, height_ = 0, stride_ = 0;
    std::unique_ptr<uint8_t, TFree> pixels_;
};
