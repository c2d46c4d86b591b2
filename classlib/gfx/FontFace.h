// Text from the glyph table built into the program: the bitmap strikes of the Traditional
// Chinese font, turned into a table at build time (tools/mkglyphs), so drawing text needs no
// font engine, font file or font lookup on any desktop. A face is one strike of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TGlyph {
    int Width = 0;
    int Height = 0;
    int Left = 0;  // from the pen position to the glyph's left column
    int Top = 0;   // from the baseline up to its top row
    int Advance = 0;
    const uint8_t* Bits = nullptr;  // rows of (Width + 7) / 8 bytes, leftmost pixel highest
};

class TFontFace {
public:
    // The face for a class-library font height: negative = the character height, which
    // picks the strike whose ascent is that many pixels; positive = the cell (line) height.
    // Heights the table was not made for get the nearest strike.
    static const TFontFace& ForHeight(int height);

    int Ascent() const { return ascent_; }
    int LineHeight() const { return lineHeight_; }
    // A code point the table lacks draws as the font's missing-glyph box.
    TGlyph Glyph(char32_t code) const;
    bool HasGlyph(char32_t code) const { return Find(code) < count_; }
    TGlyph MissingGlyph() const { return Record(count_); }
    int TextWidth(const std::u32string& text) const;

    // The code points the table was made for, ascending.
    size_t GlyphCount() const { return count_; }
    char32_t CodeAt(size_t index) const;

private:
    TFontFace(const uint8_t* table, size_t size, size_t strike);
    // The strikes of the built-in table, read once. Only their headers are checked, so that
    // starting touches none of the glyphs' pages.
    static const std::vector<TFontFace>& Strikes();

    size_t Find(char32_t code) const;  // count_ when absent
    TGlyph Record(size_t index) const;

    const uint8_t* codes_ = nullptr;
    const uint8_t* records_ = nullptr;
    const uint8_t* bits_ = nullptr;
    size_t count_ = 0;
    int ascent_ = 0;
    int lineHeight_ = 0;
};
