// The layout of the glyph table that tools/mkglyphs writes at build time and the class library
// draws its text from. All numbers are little-endian; every offset is from the table's start
// and a multiple of 4, so the fixed-size parts can be read in place.
//
//   Header   Magic "GLYT", u32 Version, u32 StrikeCount, u32 TotalSize
//   Strike   (StrikeCount of them, StrikeSize bytes each)
//            i16 Ascent, i16 LineHeight, u32 GlyphCount, u32 CodesOffset, u32 RecordsOffset,
//            u32 BitsOffset, u32 Reserved
//   Codes    GlyphCount u32 code points, ascending
//   Records  GlyphCount + 1 records of RecordSize bytes: the glyph of Codes[i], then the
//            face's missing-glyph box, drawn for every code point the table lacks
//            u32 Bits (from the strike's BitsOffset), u8 Width, u8 Height, i8 Left, i8 Top,
//            i8 Advance, 3 bytes of zero
//   Bits     each glyph's rows top to bottom, (Width + 7) / 8 bytes a row, the leftmost
//            pixel in the highest bit of the first byte; set = ink
//
// Left is from the pen position to the glyph's left column, Top from the baseline up to its
// top row; Advance moves the pen. Glyphs of code points that the face does not have are the
// missing-glyph box, so the table says which code points it was made for.
#pragma once

#include <cstdint>

namespace glyphtable {

constexpr char Magic[4] = {'G', 'L', 'Y', 'T'};
constexpr uint32_t Version = 1;
constexpr uint32_t HeaderSize = 16;
constexpr uint32_t StrikeSize = 24;
constexpr uint32_t RecordSize = 12;

inline int RowBytes(int width) {
    return (width + 7) / 8;
}

}  // namespace glyphtable
