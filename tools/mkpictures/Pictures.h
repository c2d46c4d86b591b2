// The saver's three pictures, drawn procedurally with fixed seeds so every run gives the
// same pixels: a campus building under the stars, a path through trees at dusk, and the
// moon over a lake.
#pragma once

#include "ByteWriter.h"
#include "JpegStream.h"

namespace tools {

constexpr int PictureCount = 3;
constexpr int PictureQuality = 61;  // one quality, so all three share their tables

struct PictureSize {
    int Width, Height;
};
// Indexed by picture number minus one.
constexpr PictureSize PictureSizes[PictureCount] = {{934, 699}, {934, 701}, {934, 698}};

// number is 1, 2 or 3; anything else throws std::out_of_range.
RgbImage DrawPicture(int number);

// The picture's finished JPEG stream, as res/PictureN.jpg holds it.
Bytes MakePicture(int number);

}  // namespace tools
