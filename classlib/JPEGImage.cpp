#include "JPEGImage.h"

#include <cstring>
#include <system_error>

#include "Canvas.h"
#include "MemoryReader.h"
#include "gfx/JpegDecoder.h"
#include "gfx/Stretch.h"

namespace {

// Fills rows of `frame` (`height` of them) with the source stretched to the frame's size,
// rows [first, first + count) of the source at hand in `rows` (row first + i at
// rows + i * stride), by the rule StretchBgr draws with; `nextRow` is the first frame row not
// yet filled and moves past those filled.
template <class TFrameRows>
void SampleRows(TFrameRows frameRow, int height, int sourceHeight, const std::vector<int>& columns,
                const uint8_t* rows, ptrdiff_t stride, int first, int count, int& nextRow) {
    for (; nextRow < height; ++nextRow) {
        const int row = StretchSourceIndex(nextRow, height, sourceHeight);
        if (row >= first + count)
            return;
        const uint8_t* in = rows + (row - first) * stride;
        uint32_t* out = frameRow(nextRow);
        for (int offset : columns)
            *out++ = uint32_t{in[offset]} | uint32_t{in[offset + 1]} << 8 |
                     uint32_t{in[offset + 2]} << 16;
    }
}

std::vector<int> ColumnOffsets(int width, int sourceWidth) {
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[x] = 3 * StretchSourceIndex(x, width, sourceWidth);
    return columns;
}

}  // namespace

void TJPEGImage::TFrame::SetSize(int width, int height) {
    if (int64_t{width} * height > TBitmap::MaxPixels)
        throw EOutOfMemory();
    Pixels.assign(static_cast<size_t>(width) * height, 0);
    Width = width;
    Height = height;
}

TJPEGImage::~TJPEGImage() {
    AbandonDecodingAhead();
}

void TJPEGImage::SetDrawSize(int width, int height) {
    drawWidth_ = width > 0 && height > 0 ? width : 0;
    drawHeight_ = width > 0 && height > 0 ? height : 0;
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
    bitmapHandedOut_ = false;
    frame_.reset();
    failed_ = false;
    Changed();
    if (DecodeOnLoad && !data_.empty())
        StartDecodingAhead();
}

void TJPEGImage::FinishDecodingAhead() {
    if (decoding_.valid())
        decoding_.get();  // raises the decoder's error here, once
}

TBitmap* TJPEGImage::GetBitmap() {
    FinishDecodingAhead();
    if (!bitmap_) {
        // From here on this is the picture's bitmap, whatever the decoding does. After a
        // failed decoding into a frame it stays empty: nothing is tried again.
        bitmap_ = std::make_unique<TBitmap>();
        if (!failed_) {
            ++decodeCount_;
            DecodeInto(bitmap_.get());
        }
    }
    bitmapHandedOut_ = true;
    return bitmap_.get();
}

TBgrImage TJPEGImage::Frame(int width, int height) {
    FinishDecodingAhead();
    if (frame_ && ((frame_->Width == width && frame_->Height == height) || failed_))
        return frame_->Image();
    if (failed_ || (bitmap_ && bitmapHandedOut_))
        return bitmap_ ? bitmap_->Pixels() : TBgrImage{};  // nothing is decoded again
    auto frame = std::make_unique<TFrame>();
    if (bitmap_) {
        // Decoded at full size already: stretched from there, and the full size let go.
        frame->SetSize(width, height);
        const TBgrImage source = bitmap_->Pixels();
        const std::vector<int> columns = ColumnOffsets(width, source.Width);
        int nextRow = 0;
        SampleRows([&frame](int y) { return frame->Row(y); }, height, source.Height, columns,
                   source.Pixels, source.Stride, 0, source.Height, nextRow);
        bitmap_.reset();
        frame_ = std::move(frame);
        return frame_->Image();
    }
    // From here on this is the picture's frame, whatever the decoding does.
    frame_ = std::move(frame);
    ++decodeCount_;
    DecodeStretched(frame_.get(), width, height);
    return frame_->Image();
}

void TJPEGImage::StartDecodingAhead() {
    const int width = drawWidth_, height = drawHeight_;
    auto bitmap = std::make_unique<TBitmap>();
    auto frame = std::make_unique<TFrame>();
    try {
        // The pictures decode side by side: on a machine with more than one core, the first
        // paint waits for the slowest picture rather than for all of them in turn.
        decoding_ = std::async(std::launch::async,
                               [this, bitmap = bitmap.get(), frame = frame.get(), width, height] {
                                   if (width > 0)
                                       DecodeStretched(frame, width, height);
                                   else
                                       DecodeInto(bitmap);
                               });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the first draw decodes, as without DecodeOnLoad
    }
    if (width > 0)
        frame_ = std::move(frame);
    else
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

void TJPEGImage::DecodeInto(TBitmap* bitmap) {
    try {
        DecodeJpeg(data_.data(), data_.size(),
                   {[bitmap](int width, int height) { bitmap->SetSize(width, height); },
                    [bitmap](int row) { return bitmap->ScanLine(row); }, nullptr});
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void TJPEGImage::DecodeStretched(TFrame* frame, int width, int height) {
    // The rows come a batch at a time into room for one batch; each batch gives the frame the
    // rows the stretch takes from it, so the full-size picture is never held.
    int sourceHeight = 0, nextRow = 0;
    int pending = 0;  // the first row of the batch being decoded
    ptrdiff_t stride = 0;
    std::vector<uint8_t> batch;
    std::vector<int> columns;
    try {
        DecodeJpeg(data_.data(), data_.size(),
                   {[&](int w, int h) {
                        // A picture larger than any bitmap may be is refused before its rows
                        // are decoded, as a full-size decoding refuses it.
                        if (int64_t{w} * h > TBitmap::MaxPixels)
                            throw EOutOfMemory();
                        frame->SetSize(width, height);
                        sourceHeight = h;
                        // One spare byte, as in a bitmap: rows are read as whole words.
                        stride = static_cast<ptrdiff_t>(w) * 3;
                        batch.assign(static_cast<size_t>(stride) * TJpegTarget::RowBatch + 1, 0);
                        columns = ColumnOffsets(width, w);
                    },
                    [&](int row) { return batch.data() + (row - pending) * stride; },
                    [&](int first, int count) {
                        SampleRows([frame](int y) { return frame->Row(y); }, height, sourceHeight,
                                   columns, batch.data(), stride, first, count, nextRow);
                        pending = first + count;
                    }});
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) {
    if (rect.IsEmpty())
        return;  // draws nothing, at no size to decode for
    canvas->StretchBlt(rect, Frame(rect.Width(), rect.Height()));
}
