#include "gfx/Raster.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// `count` pixels from `first` set to `color`; black, the common case, is a plain memset.
void FillPixels(uint32_t* first, size_t count, uint32_t color) {
    if (color == 0)
        std::memset(first, 0, count * sizeof(uint32_t));
    else
        std::fill(first, first + count, color);
}

// For each byte of glyph bits, the columns of its set bits, the leftmost pixel's (the highest
// bit's) first: a store a set bit, without finding the next bit each time.
struct TBitColumns {
    uint8_t Count;
    uint8_t Column[8];
};
constexpr std::array<TBitColumns, 256> BitColumnsTable() {
    std::array<TBitColumns, 256> table{};
    for (unsigned value = 0; value < 256; ++value)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (value & (0x80u >> bit))
                table[value].Column[table[value].Count++] = static_cast<uint8_t>(bit);
    return table;
}
constexpr std::array<TBitColumns, 256> BitColumns = BitColumnsTable();

}  // namespace

void FillRect(const platform::PixelBuffer& surface, const TRect& rect, uint32_t color) {
    if (rect.IsEmpty())
        return;
    // Pitch counts pixels. A narrower rectangle has to go row by row, or the fill would run over
    // the pixels beside it.
    if (rect.Left == 0 && rect.Right == surface.Pitch) {
        // Whole rows lie back to back: one fill.
        FillPixels(surface.Row(rect.Top), static_cast<size_t>(rect.Height()) * surface.Pitch,
                   color);
        return;
    }
    for (int y = rect.Top; y < rect.Bottom; ++y)
        FillPixels(surface.Row(y) + rect.Left, static_cast<size_t>(rect.Width()), color);
}

void ApplyRect(const platform::PixelBuffer& surface, const TRect& rect, uint32_t color,
               TRasterMode mode) {
    if (mode == TRasterMode::Copy) {
        FillRect(surface, rect, color);
        return;
    }
    // NotXor undoes itself: the same call again brings the colors back. White leaves a pixel's
    // color alone, black turns 0xFFFFFF into 0, and the mask keeps the top byte zero.
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        uint32_t* row = surface.Row(y);
        for (int x = rect.Left; x < rect.Right; ++x)
            row[x] = ~(color ^ row[x]) & 0xFFFFFF;
    }
}

void ApplyPixel(const platform::PixelBuffer& surface, int x, int y, uint32_t color,
                TRasterMode mode) {
    uint32_t& pixel = surface.Row(y)[x];
    pixel = mode == TRasterMode::Copy ? color : ~(color ^ pixel) & 0xFFFFFF;
}

void DrawBits(const platform::PixelBuffer& surface, const TRect& clip, int x, int y, int width,
              int height, const uint8_t* bits, uint32_t color) {
    const ptrdiff_t rowBytes = (width + 7) / 8;
    TRect area = Bounds(x, y, width, height).Intersect(clip);
    if (area.IsEmpty())
        return;
    // Text is mostly empty: a byte at a time, the blank ones passed over, and only the set
    // bits of the rest visited. The bytes at the clip's edges lose their bits outside it.
    const int firstByte = (area.Left - x) >> 3, lastByte = (area.Right - 1 - x) >> 3;
    const unsigned firstMask = 0xFFu >> ((area.Left - x) & 7);
    const unsigned lastMask = (0xFF00u >> (((area.Right - 1 - x) & 7) + 1)) & 0xFF;
    for (int py = area.Top; py < area.Bottom; ++py) {
        const uint8_t* bitRow = bits + (py - y) * rowBytes;
        uint32_t* row = surface.Row(py);
        for (int byte = firstByte; byte <= lastByte; ++byte) {
            unsigned set = bitRow[byte];
            if (byte == firstByte)
                set &= firstMask;
            if (byte == lastByte)
                set &= lastMask;
            const TBitColumns& columns = BitColumns[set];
            uint32_t* pixels = row + x + byte * 8;
            for (unsigned i = 0; i < columns.Count; ++i)
                pixels[columns.Column[i]] = color;
        }
    }
}
