// Pixel operations on a 32-bit surface (0x00RRGGBB), each limited to one clip rectangle
// that the caller has already cut to the surface.
#pragma once

#include <cstdint>

#include "Platform.h"

enum class TRasterMode { Copy, NotXor };

void FillRect(const platform::PixelBuffer& surface, const TRect& rect, uint32_t color);
// Pixels of the rectangle combined with `color` under `mode`.
void ApplyRect(const platform::PixelBuffer& surface, const TRect& rect, uint32_t color,
               TRasterMode mode);
void ApplyPixel(const platform::PixelBuffer& surface, int x, int y, uint32_t color,
                TRasterMode mode);
// A bitmap of one bit a pixel (rows of (width + 7) / 8 bytes, the leftmost pixel in the highest
// bit; set = ink) drawn in `color` at (x, y), clipped to `clip`.
void DrawBits(const platform::PixelBuffer& surface, const TRect& clip, int x, int y, int width,
              int height, const uint8_t* bits, uint32_t color);
