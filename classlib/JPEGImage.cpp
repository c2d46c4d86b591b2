#include "JPEGImage.h"

#include "Canvas.h"
#include "JpegDecoder.h"
#include "MemoryReader.h"

void TJPEGImage::ReadData(TMemoryReader& stream) {
    int32_t count = stream.ReadInt32();
    if (count < 0)
        throw EOutOfMemory();
    // Checked before anything is allocated, so a corrupt count costs nothing.
    const uint8_t* bytes = stream.Take(static_cast<size_t>(count));
    data_.assign(bytes, bytes + count);
    width_ = height_ = 0;
    if (count > 0) {
        TJpegHeader header = ReadJpegHeader(data_.data(), data_.size());
        width_ = header.Width;
        height_ = header.Height;
    }
    bitmap_.reset();
    Changed();
}

TBitmap* TJPEGImage::GetBitmap() {
    if (bitmap_)
        return bitmap_.get();
    // From here on this is the picture's bitmap, whatever the decoding does.
    bitmap_ = std::make_unique<TBitmap>();
    ++decodeCount_;
    TBitmap* bitmap = bitmap_.get();
    DecodeJpeg(data_.data(), data_.size(),
               {[bitmap](int width, int height) { bitmap->SetSize(width, height); },
                [bitmap](int row) { return bitmap->ScanLine(row); }});
    return bitmap;
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) {
    GetBitmap()->Draw(canvas, rect);
}
