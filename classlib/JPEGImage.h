// TJPEGImage: a JPEG picture. It keeps its own copy of the stream and reads only the
// header when loaded; the pixels are decoded once, at the first draw, into a full-size
// bitmap that every later draw scales.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "Graphic.h"

class TJPEGImage : public TGraphic {
public:
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }

    // A signed 32-bit byte count, then that many bytes of JPEG stream.
    void ReadData(TMemoryReader& stream) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;

    // The kept bitmap, decoded on first use. A decoding error leaves as EJPEG (or
    // EOutOfMemory) once; the bitmap keeps the rows decoded until then and is never
    // decoded again.
    TBitmap* GetBitmap();
    // How many times the pixels have been decoded: 0 or 1.
    int DecodeCount() const { return decodeCount_; }

private:
    std::vector<uint8_t> data_;
    int width_ = 0, height_ = 0;
    std::unique_ptr<TBitmap> bitmap_;
    int decodeCount_ = 0;
};
