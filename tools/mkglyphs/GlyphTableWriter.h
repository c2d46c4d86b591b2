// Lays strikes out as the glyph table the class library draws from (GlyphTableFormat.h).
#pragma once

#include <vector>

#include "ByteWriter.h"
#include "FontStrikes.h"

namespace tools {

// The strikes in the order given, each with its glyphs sorted by code point. Identical
// bitmaps are stored once. Throws std::invalid_argument when a code point repeats within a
// strike or a glyph's size or place does not fit the table's fields.
Bytes WriteGlyphTable(std::vector<StrikeGlyphs> strikes);

}  // namespace tools
