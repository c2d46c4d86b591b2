// The glyph table tool: which characters it is made for, and how it lays strikes out. The
// table it makes from the real font is checked glyph by glyph against FreeType in
// tests/program/text_pixels_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "CharacterSet.h"
#include "EmbedSource.h"
#include "GlyphTableWriter.h"
#include "gfx/GlyphTableFormat.h"

namespace tools::test {
namespace {

// Binary search needs ascending codes, which the test below checks before it calls this.
bool Has(const std::vector<char32_t>& codes, char32_t code) {
    return std::binary_search(codes.begin(), codes.end(), code);
}

TEST(GlyphTableCharactersTest, CodePage950WithAsciiAndLatin1AndNoControls) {
    const std::vector<char32_t> codes = GlyphTableCharacters();
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // In a sorted list equal codes are neighbours, so finding no equal pair means there are no
    // duplicates.
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    EXPECT_GT(codes.size(), 13000u);
    // Takes both ends of printable ASCII and of upper Latin-1. The absent list below holds their
    // outer neighbours, such as U+007F and U+009F, and one character beyond 16 bits.
    const char32_t present[] = {U' ',
                                U'~',
                                U'\u00A0',
                                U'\u00FF',
                                U'\u66FE' /* 曾 */,
                                U'\uFF1A' /* full-width colon */,
                                U'\u20AC',
                                U'\uFFFD'};
    for (char32_t code : present)
        EXPECT_TRUE(Has(codes, code)) << static_cast<unsigned>(code);
    const char32_t absent[] = {U'\n', U'\t', U'\u007F', U'\u0080', U'\u009F', U'\U0001F600'};
    for (char32_t code : absent)
        EXPECT_FALSE(Has(codes, code)) << static_cast<unsigned>(code);
    EXPECT_THROW(CodePageCharacters("NO-SUCH-CODE-PAGE"), std::runtime_error);
}

GlyphBitmap Bitmap(int width, int height, int advance, bool ink) {
    GlyphBitmap glyph;
    glyph.Width = width;
    glyph.Height = height;
    glyph.Top = height;
    glyph.Advance = advance;
    glyph.Ink.assign(static_cast<size_t>(width) * height, ink);
    return glyph;
}

// Copies the bytes because the offset need not be aligned for a uint32_t. The value is read in the
// machine's own byte order.
uint32_t U32(const Bytes& table, size_t at) {
    uint32_t value;
    std::memcpy(&value, table.data() + at, sizeof value);
    return value;
}

TEST(GlyphTableWriterTest, LaysOutSortedCodesRecordsAndSharedBits) {
    StrikeGlyphs strike;
    strike.Ascent = 11;
    strike.LineHeight = 13;
    strike.Missing = Bitmap(9, 10, 11, true);
    // Out of order, and two glyphs with one bitmap (a space and a no-break space).
    strike.Glyphs = {{U'b', Bitmap(9, 2, 6, true)},
                     {U' ', Bitmap(1, 1, 6, false)},
                     {U'\u00A0', Bitmap(1, 1, 6, false)}};
    const Bytes table = WriteGlyphTable({strike});
    ASSERT_EQ(std::memcmp(table.data(), glyphtable::Magic, 4), 0);
    EXPECT_EQ(U32(table, 4), glyphtable::Version);
    EXPECT_EQ(U32(table, 8), 1u);
    EXPECT_EQ(U32(table, 12), table.size());
    const size_t entry = glyphtable::HeaderSize;
    EXPECT_EQ(table[entry], 11);
    EXPECT_EQ(table[entry + 2], 13);
    ASSERT_EQ(U32(table, entry + 4), 3u);
    // All three are offsets from the start of the table.
    const uint32_t codes = U32(table, entry + 8), records = U32(table, entry + 12),
                   bits = U32(table, entry + 16);
    // The codes come back sorted as 20, 62, A0 although 'b' was given first. Record i belongs to
    // code i, so the two spaces are records 0 and 2.
    EXPECT_EQ(U32(table, codes), U' ');
    EXPECT_EQ(U32(table, codes + 4), U'b');
    EXPECT_EQ(U32(table, codes + 8), U'\u00A0');
    // The spaces share their row; 'b' has two rows of two bytes; the box ten rows of two.
    EXPECT_EQ(U32(table, records), U32(table, records + 2 * glyphtable::RecordSize));
    // The box for missing characters has no code; its record follows those of the three glyphs.
    const size_t missing = records + 3 * glyphtable::RecordSize;
    EXPECT_EQ(table[missing + 4], 9);   // width
    EXPECT_EQ(table[missing + 5], 10);  // height
    EXPECT_EQ(table[missing + 8], 11);  // advance
    // A record's first field counts from the start of the bits, not of the table.
    const uint32_t boxBits = bits + U32(table, missing);
    // Nine columns need two bytes a row: eight set bits give FF, and the ninth alone gives 80.
    EXPECT_EQ(table[boxBits], 0xFF);
    EXPECT_EQ(table[boxBits + 1], 0x80) << "the ninth column is the next byte's highest bit";
    EXPECT_EQ(table.size() % 4, 0u);
    // One shared byte for the spaces, 4 for 'b' and 20 for the box make 25. The table may be
    // longer, since its size is a multiple of 4.
    EXPECT_LE(bits + 1 + 4 + 20, table.size());
}

TEST(GlyphTableWriterTest, RefusesWhatTheTableCannotHold) {
    StrikeGlyphs repeated;
    // One code given twice would leave a lookup ambiguous.
    repeated.Glyphs = {{U'a', Bitmap(1, 1, 1, true)}, {U'a', Bitmap(1, 1, 1, true)}};
    StrikeGlyphs tooWide;
    // Width is stored in one byte, which ends at 255.
    tooWide.Glyphs = {{U'a', Bitmap(256, 1, 1, true)}};
    StrikeGlyphs tooFar;
    // An advance of 128 is refused although an unsigned byte would hold it.
    tooFar.Glyphs = {{U'a', Bitmap(1, 1, 128, true)}};
    for (const StrikeGlyphs& strike : {repeated, tooWide, tooFar})
        EXPECT_THROW(WriteGlyphTable({strike}), std::invalid_argument);
    // A table without strikes is refused too.
    EXPECT_THROW(WriteGlyphTable({}), std::invalid_argument);
}

TEST(ArraySourceTest, DefinesTheArrayAndItsSizeUnderAnIdentifier) {
    const std::string source = GenerateArraySource("GlyphTableData", {1, 2, 255});
    EXPECT_NE(source.find("extern const unsigned char GlyphTableData[] = {\n1,2,255,\n};"),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("extern const std::size_t GlyphTableDataSize = 3u;"), std::string::npos);
    // None of these is a C++ identifier: one is empty, one starts with a digit, and two hold a
    // character that names cannot contain.
    for (const char* name : {"", "9lives", "a-b", "a b"})
        EXPECT_THROW(GenerateArraySource(name, {1}), std::invalid_argument) << name;
}

}  // namespace
}  // namespace tools::test
