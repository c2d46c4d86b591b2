// libjpeg decompression over bytes in memory. libjpeg's fatal errors come out as EJPEG with
// the library's message code and text; its warnings and traces are dropped. The
// decompressor is released on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Header facts of a stream.
struct TJpegHeader {
    int Width = 0;
    int Height = 0;
};

// Where decoded rows go: sized once the output size is known, then one row pointer per
// output row (blue, green, red bytes), asked for at most RowBatch rows ahead of the rows
// written. Written, when set, hears of each run of rows once they all hold their pixels, so
// a target may hand the same room out again for the rows after them.
struct TJpegTarget {
    static constexpr int RowBatch = 16;
    std::function<void(int width, int height)> SetSize;
    std::function<uint8_t*(int row)> Row;
    std::function<void(int first, int count)> Written;
};

// Reads the header only; no pixels are decoded.
TJpegHeader ReadJpegHeader(const uint8_t* data, size_t size);
// Decodes the whole picture at full size with the floating-point inverse DCT, fancy
// upsampling and block smoothing, rows straight into `target`, top row first.
void DecodeJpeg(const uint8_t* data, size_t size, const TJpegTarget& target);
