#include "gfx/Stretch.h"

#include <cstring>
#include <vector>

namespace {

// `count` pixels of a row at their own size, four at a time: three words of blue, green, red
// bytes make four pixels.
void CopyBgrRow(const uint8_t* in, uint32_t* out, int count) {
    for (; count >= 4; count -= 4, in += 12, out += 4) {
        uint32_t w[3];
        std::memcpy(w, in, 12);
        out[0] = w[0] & 0xFFFFFF;
        out[1] = (w[0] >> 24 | w[1] << 8) & 0xFFFFFF;
        out[2] = (w[1] >> 16 | w[2] << 16) & 0xFFFFFF;
        out[3] = w[2] >> 8;
    }
    for (; count > 0; --count, in += 3)
        *out++ = uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16;
}

}  // namespace

int StretchSourceIndex(int d, int destSize, int sourceSize) {
    return static_cast<int>((2 * static_cast<int64_t>(d) + 1) * sourceSize / (2 * destSize));
}

void StretchBgr(const platform::PixelBuffer& surface, const TRect& clip, const TRect& dest,
                const TBgrImage& source) {
    TRect part = dest.Intersect(clip);
    if (part.IsEmpty() || source.Width <= 0 || source.Height <= 0)
        return;
    int destWidth = dest.Right - dest.Left, destHeight = dest.Bottom - dest.Top;
    if (destWidth == source.Width && destHeight == source.Height) {
        // At its own size, as a picture kept at its frame's size is drawn: each pixel as it is.
        for (int y = part.Top; y < part.Bottom; ++y) {
            const uint8_t* in = source.Pixels +
                                static_cast<ptrdiff_t>(y - dest.Top) * source.Stride +
                                source.PixelBytes * (part.Left - dest.Left);
            uint32_t* out = surface.Row(y) + part.Left;
            if (source.PixelBytes == 3) {
                CopyBgrRow(in, out, part.Right - part.Left);
            } else {
                std::memcpy(out, in, sizeof(uint32_t) * (part.Right - part.Left));
                for (int x = 0; x < part.Right - part.Left; ++x)
                    out[x] &= 0xFFFFFF;
            }
        }
        return;
    }
    // Kept from call to call: a repaint stretches every picture, row after row.
    thread_local std::vector<int> columnOffsets;
    columnOffsets.resize(static_cast<size_t>(part.Right - part.Left));
    for (int x = part.Left; x < part.Right; ++x)
        columnOffsets[x - part.Left] =
            source.PixelBytes * StretchSourceIndex(x - dest.Left, destWidth, source.Width);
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
