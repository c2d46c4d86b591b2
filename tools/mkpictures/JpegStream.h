// Encodes the saver's pictures as baseline JFIF streams of one fixed form: JFIF 1.02 with
// square pixels, our own APP12 tag, an Adobe segment declaring YCbCr, both quantization
// tables in one DQT segment, 2x2 chroma subsampling, Huffman tables optimized for each
// picture, one interleaved scan, no restart interval and no comment.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteWriter.h"

namespace tools {

// Pixels top row first, three bytes red, green, blue each, no row padding.
struct RgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
};

// The 15 bytes our APP12 segment carries: "TavroPicture", a NUL, the layout version 1
// and the quality the tables were made with.
constexpr char PictureTag[] = "TavroPicture";
constexpr uint8_t PictureTagVersion = 1;

// Throws std::runtime_error with libjpeg's message when the library fails.
Bytes EncodeJpeg(const RgbImage& image, int quality);

// libjpeg writes each quantization table in a DQT segment of its own; this joins every
// run of adjacent DQT segments before the first scan into one segment. Everything else,
// and all bytes from the first SOS segment on, is copied unchanged. Throws
// std::runtime_error on a stream whose segments before the scan do not parse.
Bytes MergeQuantizationTables(const Bytes& stream);

}  // namespace tools
