// The bitmap strikes of one face of a font file, read with FreeType the way the class library
// drew its text before the glyph table: each glyph loaded by character code, rendered to
// one bit a pixel.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct FT_FaceRec_;

namespace tools {

struct GlyphBitmap {
    int Width = 0;
    int Height = 0;
    int Left = 0;  // from the pen position to the leftmost column
    int Top = 0;   // from the baseline up to the top row
    int Advance = 0;
    std::vector<bool> Ink;  // row by row
};

struct StrikeGlyphs {
    int Ascent = 0;
    int LineHeight = 0;
    // The glyph of each code point asked for, in the order asked; a code point the face does
    // not have gets the missing-glyph box.
    std::vector<std::pair<char32_t, GlyphBitmap>> Glyphs;
    GlyphBitmap Missing;  // the face's own missing-glyph box (its glyph 0)
};

class FontStrikes {
public:
    // Opens the face named `family` in the font file (any face of a collection). Throws
    // std::runtime_error naming the file when it cannot be read, holds no such face, or the
    // face has no bitmap strikes.
    FontStrikes(const std::string& path, const std::string& family);
    ~FontStrikes();
    FontStrikes(const FontStrikes&) = delete;
    FontStrikes& operator=(const FontStrikes&) = delete;

    // The strike for a font height as the class library gives it: negative, the character
    // height, matched against each strike's ascent; positive, the cell height, matched
    // against its line height. The nearest wins, the first of equals.
    int StrikeFor(int height);
    StrikeGlyphs Read(int strike, const std::vector<char32_t>& codes);

private:
    void Select(int strike);
    GlyphBitmap Rendered() const;

    std::string path_;
    FT_FaceRec_* face_ = nullptr;
};

}  // namespace tools
