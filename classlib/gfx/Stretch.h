// Nearest-sample scaling of a 24-bit picture onto the 32-bit surface: every destination
// pixel takes the one source pixel under its center, so whole rows and columns are
// dropped or repeated and no colors are averaged.
#pragma once

#include <cstdint>

#include "Platform.h"

// Rows of blue, green, red bytes, `Stride` bytes apart, each pixel `PixelBytes` bytes: 3, or 4
// with a fourth byte that is not drawn. Pixels are read four bytes at a time, so with 3 at
// least one readable byte must follow the last pixel.
struct TBgrImage {
    const uint8_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    int PixelBytes = 3;
};

// The source column (or row) that destination pixel `d` of `destSize` takes: the one under
// its center. Never more than `sourceSize` - 1; a destination the source's own size takes
// each pixel as it is.
int StretchSourceIndex(int d, int destSize, int sourceSize);

// Scales `source` to fill `dest`, drawing only the part inside `clip` (both in surface
// coordinates; `clip` already cut to the surface).
void StretchBgr(const platform::PixelBuffer& surface, const TRect& clip, const TRect& dest,
                const TBgrImage& source);
