/*
 * Builds a complete palette PNG in memory. EncodePalettePng checks its input, then emits the
 * chunks in the order the format demands, with the palette and its alphas ahead of the pixels.
 * Each chunk carries a CRC-32, while the pixel rows are first wrapped in a zlib stream that ends
 * with its own Adler-32.
 */
#include "Png.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace tools {

namespace {

// A stored block gives its length in 16 bits, which sets this limit.
constexpr size_t StoredBlockMax = 65535;

// PNG stores its numbers big-endian, unlike the resources ByteWriter is made for.
void Be32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, but the CRC covers the type and the data, hence the offset
// taken after the length is written.
void Chunk(Bytes& out, std::string_view type, const Bytes& data) {
    Be32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    Be32(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored deflate blocks.
Bytes ZlibStored(const Bytes& raw) {
    Bytes out = {0x78, 0x01};  // deflate, 32 KB window, no dictionary, fastest
    size_t at = 0;
    // The body runs at least once, so empty input still yields the final block a stream needs.
    // 70000 bytes give a block of 65535 and a last one of 4465.
    do {
        const size_t length = std::min(StoredBlockMax, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00: stored
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        // The complement of the length follows it, as a check for the decoder.
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    Be32(out, Adler32(raw.data(), raw.size()));
    return out;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    // Inverting on entry and exit lets calls chain: passing an earlier result as crc continues
    // that checksum over the next bytes.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; ++i) {
        // Reducing at every step keeps both sums below 65521, so they fit the two halves of the
        // result. The single byte 97 gives a = b = 98, or 0x00620062.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

Bytes EncodePalettePng(int width, int height, const std::vector<RgbaColor>& palette,
                       const std::vector<uint8_t>& indices) {
    if (width <= 0 || height <= 0 || indices.size() != static_cast<size_t>(width) * height)
        throw std::invalid_argument("the pixels do not fill the given size");
    if (palette.empty() || palette.size() > 256)
        throw std::invalid_argument("a palette holds 1 to 256 colors");
    // The size check above guarantees at least one index, so max_element has something to point
    // at.
    if (*std::max_element(indices.begin(), indices.end()) >= palette.size())
        throw std::invalid_argument("a pixel names a color past the palette");

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Be32(header, static_cast<uint32_t>(width));
    Be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, adaptive, plain
    Chunk(png, "IHDR", header);

    Bytes colors, alphas;
    for (const RgbaColor& color : palette) {
        colors.insert(colors.end(), {color.Red, color.Green, color.Blue});
        alphas.push_back(color.Alpha);
    }
    // tRNS may stop at the last entry that is not opaque.
    while (!alphas.empty() && alphas.back() == 255)
        alphas.pop_back();
    Chunk(png, "PLTE", colors);
    if (!alphas.empty())
        Chunk(png, "tRNS", alphas);

    Bytes raw;
    // Each row takes one extra byte for its filter type: 16 by 16 pixels make 272 bytes.
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = indices.begin() + static_cast<std::ptrdiff_t>(y) * width;
        raw.insert(raw.end(), row, row + width);
    }
    Chunk(png, "IDAT", ZlibStored(raw));
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace tools
