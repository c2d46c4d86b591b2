// TJPEGImage: a JPEG picture. It keeps its own copy of the stream and reads only the
// header when loaded. A draw keeps the picture as the frame-size result of its stretch,
// decoded once at the first draw (or, with DecodeOnLoad, on a thread of its own from the
// load on) straight into that size; only a draw at another size decodes the stored stream
// again. The full-size bitmap is made only for a caller that asks for it.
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
    // program that draws its pictures at once finds them ready: at the draw size given
    // before the load, or at full size. Off by default: a picture that is never drawn is then
    // never decoded.
    static inline bool DecodeOnLoad = false;

    ~TJPEGImage() override;

    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }

    // A signed 32-bit byte count, then that many bytes of JPEG stream.
    void ReadData(TMemoryReader& stream) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    void SetDrawSize(int width, int height) override;

    // The full-size bitmap, decoded on first use (or waited for, when decoding started at the
    // load), kept from then on. A decoding error leaves as EJPEG (or EOutOfMemory) once, on
    // the calling thread; the bitmap keeps the rows decoded until then and no decoding is
    // tried again.
    TBitmap* GetBitmap();
    // How many times decoding has started, at any size.
    int DecodeCount() const { return decodeCount_; }

private:
    // The picture at a frame's size, a word a pixel (0x00RRGGBB): drawn, it is copied.
    struct TFrame {
        std::vector<uint32_t> Pixels;
        int Width = 0, Height = 0;
        void SetSize(int width, int height);
        uint32_t* Row(int y) { return Pixels.data() + static_cast<ptrdiff_t>(y) * Width; }
        TBgrImage Image() const {
            return {reinterpret_cast<const uint8_t*>(Pixels.data()), Width, Height, 4 * Width, 4};
        }
    };

    // What a draw at `width` x `height` draws (stretched to that size): the picture made at
    // that size on first use; after a failed decoding, what it left.
    TBgrImage Frame(int width, int height);
    void StartDecodingAhead();
    // Waits for a decoding started at the load; its error is dropped with its bitmap.
    void AbandonDecodingAhead();
    // Raises the error of a decoding started at the load, once.
    void FinishDecodingAhead();
    void DecodeInto(TBitmap* bitmap);
    void DecodeStretched(TFrame* frame, int width, int height);

    std::vector<uint8_t> data_;
    int width_ = 0, height_ = 0;
    int drawWidth_ = 0, drawHeight_ = 0;
    // The full-size bitmap, while one is needed: asked for, decoded ahead without a draw size,
    // or the remains of a failed decoding.
    std::unique_ptr<TBitmap> bitmap_;
    bool bitmapHandedOut_ = false;
    std::unique_ptr<TFrame> frame_;
    // A decoding failed: what it left is drawn from then on, and nothing is decoded again.
    bool failed_ = false;
    int decodeCount_ = 0;
    // Set while a decoding started at the load may still be writing bitmap_ or frame_.
    std::future<void> decoding_;
};
