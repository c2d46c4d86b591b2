// What the saver's text should look like on any port, drawn by FreeType from the font file
// (ReferenceText), not by the class library's glyph table: a fault of the table or of the
// code that lays its glyphs out shows as a difference.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// The status line's 449 x 25 pixels once the pointer has moved to (`x`, `y`) on a screen
// `screenHeight` high: on the panel's black, in silver, "座標：" and the pointer's place
// counted from the bottom left, then the hint to press; in the window font, centred across
// the panel and down it, ink clipped at its edges.
std::vector<uint32_t> ReferenceReadout(int x, int y, int screenHeight);

// The error box's caption bar inside its one-pixel frame, `boxWidth` - 2 wide and 19 rows of
// navy, with the program's name "TavroSaver01" in white in the window font, its line's top
// left corner 6 pixels in from the box's edge and 4 down from its top (a line of 13 rows
// centred on the 20 of the bar, and one lower).
std::vector<uint32_t> ReferenceCaptionBar(int boxWidth);

}  // namespace testsupport
