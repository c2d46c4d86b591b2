// A minimal PNG writer for the build's own pictures: 8-bit palette images whose palette
// entries may carry alpha. The pixel data goes into stored (uncompressed) deflate blocks,
// so the build needs no compression library; the icons it writes are a few kilobytes.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteWriter.h"

namespace tools {

struct RgbaColor {
    uint8_t Red, Green, Blue, Alpha;
};

// Indices row after row, top row first; every index must name a palette entry (at most
// 256). Throws std::invalid_argument otherwise or when the sizes do not match.
Bytes EncodePalettePng(int width, int height, const std::vector<RgbaColor>& palette,
                       const std::vector<uint8_t>& indices);

// The CRC-32 of PNG chunks and the Adler-32 of zlib streams.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);

}  // namespace tools
