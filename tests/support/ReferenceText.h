// Text drawn the way the class library drew it before it had a glyph table: FreeType renders
// each character of the font's strike, found by character code, to one bit a pixel, and the
// pen moves by its advance along a baseline one ascent below the top. The tests hold the
// table's pixels against these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_;

namespace testsupport {

// An image of 0x00RRGGBB pixels, row after row.
struct TextImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    TextImage(int width, int height, uint32_t background)
        : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, background) {}
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    bool operator==(const TextImage& other) const {
        return Width == other.Width && Height == other.Height && Pixels == other.Pixels;
    }
};

struct ReferenceGlyph {
    int Width = 0, Height = 0, Left = 0, Top = 0, Advance = 0;
    std::vector<bool> Ink;  // row by row
    bool Loaded = false;    // FreeType drew it; a glyph it cannot draw was left out
};

class ReferenceFont {
public:
    // The strike of `family` in the font file nearest the class library's font height.
    // Throws std::runtime_error when the file or the face cannot be read.
    ReferenceFont(const std::string& path, const std::string& family, int height);
    ~ReferenceFont();
    ReferenceFont(const ReferenceFont&) = delete;
    ReferenceFont& operator=(const ReferenceFont&) = delete;

    int Ascent() const { return ascent_; }
    int LineHeight() const { return lineHeight_; }
    ReferenceGlyph Glyph(char32_t code) const;
    ReferenceGlyph GlyphAtIndex(unsigned index) const;
    bool HasCharacter(char32_t code) const;
    int TextWidth(const std::u32string& text) const;
    // One line with its top-left corner at (x, y), clipped to the image.
    void Draw(TextImage& image, int x, int y, const std::u32string& text, uint32_t color) const;

private:
    ReferenceGlyph Rendered() const;

    FT_FaceRec_* face_ = nullptr;
    int ascent_ = 0;
    int lineHeight_ = 0;
};

}  // namespace testsupport
