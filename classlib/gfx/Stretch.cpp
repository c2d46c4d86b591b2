#include "gfx/Stretch.h"

#include <cstring>
#include <vector>

int StretchSourceIndex(int d, int destSize, int sourceSize) {
    return static_cast<int>((2 * static_cast<int64_t>(d) + 1) * sourceSize / (2 * destSize));
}

void StretchBgr(const platform::PixelBuffer& surface, const TRect& clip, const TRect& dest,
                const TBgrImage& source) {
    TRect part = dest.Intersect(clip);
    if (part.IsEmpty() || source.Width <= 0 || source.Height <= 0)
        return;
    int destWidth = dest.Right - dest.Left, destHeight = dest.Bottom - dest.Top;
    // Kept from call to call: a repaint stretches every picture, row after row.
    thread_local std::vector<int> columnOffsets;
    columnOffsets.resize(static_cast<size_t>(part.Right - part.Left));
    for (int x = part.Left; x < part.Right; ++x)
        columnOffsets[x - part.Left] =
            3 * StretchSourceIndex(x - dest.Left, destWidth, source.Width);
    for (int y = part.Top; y < part.Bottom; ++y) {
        const uint8_t* sourceRow = source.Pixels + static_cast<ptrdiff_t>(StretchSourceIndex(
                                                       y - dest.Top, destHeight, source.Height)) *
                                                       source.Stride;
        uint32_t* out = surface.Row(y) + part.Left;
        for (int offset : columnOffsets) {
            // Blue, green, red in memory read as one little-endian word are 0x??RRGGBB.
            uint32_t word;
            std::memcpy(&word, sourceRow + offset, 4);
            *out++ = word & 0xFFFFFF;
        }
    }
}
