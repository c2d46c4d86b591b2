// TJPEGImage: a JPEG picture. It keeps its own copy of the stream and reads only the
// header when loaded; the pixels are decoded once, at the first draw (or, with
// DecodeOnLoad, on a thread of their own from the load on), into a full-size bitmap that
// every later draw scales.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "Graphic.h"

class TJPEGImage : public TGraphic {
public:
    // Start decoding every picture on a thread of its own as soon as it is loaded, so a
    // program that draws its pictures at once finds them ready. Off by default: a picture
    // that is never drawn is then never decoded.
    static inline bool DecodeOnLoad = false;

    ~TJPEGImage() override;

    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }

    // A signed 32-bit byte count, then that many bytes of JPEG stream.
    void ReadData(TMemoryReader& stream) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;

    // The kept bitmap, decoded on first use (or waited for, when decoding started at the
    // load). A decoding error leaves as EJPEG (or EOutOfMemory) once, on the calling
    // thread; the bitmap keeps the rows decoded until then and is never decoded again.
    TBitmap* GetBitmap();
    // How many times decoding has started: at most once for each stream loaded.
    int DecodeCount() const { return decodeCount_; }

private:
    void StartDecodingAhead();
    // Waits for a decoding started at the load; its error is dropped with its bitmap.
    void AbandonDecodingAhead();
    void DecodeInto(TBitmap* bitmap) const;

    std::vector<uint8_t> data_;
    int width_ = 0, height_ = 0;
    std::unique_ptr<TBitmap> bitmap_;
    int decodeCount_ = 0;
    // Set while a decoding started at the load may still be writing bitmap_.
    std::future<void> decoding_;
};
