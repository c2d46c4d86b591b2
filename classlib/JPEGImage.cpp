#include "JPEGImage.h"

#include <system_error>

#include "Canvas.h"
#include "MemoryReader.h"
#include "gfx/JpegDecoder.h"

TJPEGImage::~TJPEGImage() {
    AbandonDecodingAhead();
}

void TJPEGImage::ReadData(TMemoryReader& stream) {
    int32_t count = stream.ReadInt32();
    if (count < 0)
        throw EOutOfMemory();
    // Checked before anything is allocated, so a corrupt count costs nothing.
    const uint8_t* bytes = stream.Take(static_cast<size_t>(count));
    AbandonDecodingAhead();
    data_.assign(bytes, bytes + count);
    width_ = height_ = 0;
    if (count > 0) {
        TJpegHeader header = ReadJpegHeader(data_.data(), data_.size());
        width_ = header.Width;
        height_ = header.Height;
    }
    bitmap_.reset();
    Changed();
    if (DecodeOnLoad && !data_.empty())
        StartDecodingAhead();
}

TBitmap* TJPEGImage::GetBitmap() {
    if (decoding_.valid())
        decoding_.get();  // raises the decoder's error here, once
    if (bitmap_)
        return bitmap_.get();
    // From here on this is the picture's bitmap, whatever the decoding does.
    bitmap_ = std::make_unique<TBitmap>();
    ++decodeCount_;
    DecodeInto(bitmap_.get());
    return bitmap_.get();
}

void TJPEGImage::StartDecodingAhead() {
    auto bitmap = std::make_unique<TBitmap>();
    try {
        // The pictures decode side by side: on a machine with more than one core, the first
        // paint waits for the slowest picture rather than for all of them in turn.
        decoding_ = std::async(std::launch::async,
                               [this, target = bitmap.get()] { DecodeInto(target); });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the first draw decodes, as without DecodeOnLoad
    }
    bitmap_ = std::move(bitmap);
    ++decodeCount_;
}

void TJPEGImage::AbandonDecodingAhead() {
    if (!decoding_.valid())
        return;
    try {
        decoding_.get();
    } catch (...) {
        // The bitmap it was decoding is being dropped; so is what went wrong with it.
    }
}

void TJPEGImage::DecodeInto(TBitmap* bitmap) const {
    DecodeJpeg(data_.data(), data_.size(),
               {[bitmap](int width, int height) { bitmap->SetSize(width, height); },
                [bitmap](int row) { return bitmap->ScanLine(row); }});
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) {
    GetBitmap()->Draw(canvas, rect);
}
