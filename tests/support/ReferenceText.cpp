/*
 * Opens one named face of a font file with FreeType, settles on the bitmap strike closest to a
 * wanted height and turns its characters into one-bit glyphs. The constructor leaves that strike
 * selected in the face, and every later load renders at its size. A load overwrites the face's
 * single glyph slot, so Rendered copies the slot out right after a load succeeds. Measuring and
 * drawing both take their advances from Glyph, so a drawn line is as wide as TextWidth says.
 */
#include "support/ReferenceText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

// One FreeType library serves all fonts, started on first use. If the start throws, the static
// stays unset and the next call tries again.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created))
            throw std::runtime_error("FreeType cannot start");
        return created;
    }();
    return library;
}

constexpr FT_Int32 RenderFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;

}  // namespace

ReferenceFont::ReferenceFont(const std::string& path, const std::string& family, int height) {
    long faces = 1;
    // The number of faces is known only once one is open, so the count starts at 1 and is
    // corrected by the first face. The first family match is kept and ends the loop; other faces
    // are closed at once.
    for (long index = 0; index < faces && !face_; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(Library(), path.c_str(), index, &face))
            throw std::runtime_error(path + " cannot be read");
        faces = face->num_faces;
        if (face->family_name && family == face->family_name)
            face_ = face;
        else
            FT_Done_Face(face);
    }
    if (!face_)
        throw std::runtime_error(path + " has no face " + family);
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < face_->num_fixed_sizes; ++i) {
        FT_Select_Size(face_, i);
        const int ascent = static_cast<int>(face_->size->metrics.ascender >> 6);
        const int line = ascent - static_cast<int>(face_->size->metrics.descender >> 6);
        // A negative height is compared with the ascent alone, any other with the whole line.
        // Metrics are in 1/64 pixel and the descender is negative: 704 and -192 give an ascent of
        // 11 and a line of 14, so -12 is 1 away and 16 is 2 away. On a tie the earlier strike
        // stays.
        const int distance = std::abs((height < 0 ? ascent : line) - std::abs(height));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // The loop leaves the last strike selected, so the best one must be selected again before its
    // metrics are read.
    if (best < 0 || FT_Select_Size(face_, best))
        throw std::runtime_error(path + " has no bitmap strike");
    ascent_ = static_cast<int>(face_->size->metrics.ascender >> 6);
    lineHeight_ = ascent_ - static_cast<int>(face_->size->metrics.descender >> 6);
}

ReferenceFont::~ReferenceFont() {
    FT_Done_Face(face_);
}

ReferenceGlyph ReferenceFont::Rendered() const {
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    ReferenceGlyph glyph;
    glyph.Loaded = true;
    glyph.Width = static_cast<int>(bitmap.width);
    glyph.Height = static_cast<int>(bitmap.rows);
    glyph.Left = face_->glyph->bitmap_left;
    glyph.Top = face_->glyph->bitmap_top;
    glyph.Advance = static_cast<int>(face_->glyph->advance.x >> 6);
    for (int y = 0; y < glyph.Height; ++y) {
        const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
        // In a one-bit bitmap eight pixels share a byte, the leftmost in the highest bit: x = 10
        // reads byte 1 shifted right by 5. Other strikes hold a byte a pixel and count as ink from
        // 128 up.
        for (int x = 0; x < glyph.Width; ++x)
            glyph.Ink.push_back(bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                    ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                    : row[x] >= 128);
    }
    return glyph;
}

ReferenceGlyph ReferenceFont::Glyph(char32_t code) const {
    // A failed load gives an empty glyph with no advance, so Draw and TextWidth pass over it
    // without moving the pen.
    if (FT_Load_Char(face_, code, RenderFlags))
        return {};
    return Rendered();
}

ReferenceGlyph ReferenceFont::GlyphAtIndex(unsigned index) const {
    if (FT_Load_Glyph(face_, index, RenderFlags))
        return {};
    return Rendered();
}

bool ReferenceFont::HasCharacter(char32_t code) const {
    // Index 0 stands for a character the font does not map. Glyph still loads glyph 0 for such a
    // code, so ask here first to tell them apart.
    return FT_Get_Char_Index(face_, code) != 0;
}

int ReferenceFont::TextWidth(const std::u32string& text) const {
    int width = 0;
    for (char32_t code : text)
        width += Glyph(code).Advance;
    return width;
}

void ReferenceFont::Draw(TextImage& image, int x, int y, const std::u32string& text,
                         uint32_t color) const {
    int penX = x;
    const int baseline = y + ascent_;
    for (char32_t code : text) {
        const ReferenceGlyph glyph = Glyph(code);
        for (int row = 0; row < glyph.Height; ++row)
            for (int column = 0; column < glyph.Width; ++column) {
                const int px = penX + glyph.Left + column;
                const int py = baseline - glyph.Top + row;
                if (glyph.Ink[static_cast<size_t>(row) * glyph.Width + column] && px >= 0 &&
                    py >= 0 && px < image.Width && py < image.Height)
                    image.Pixels[static_cast<size_t>(py) * image.Width + px] = color;
            }
        penX += glyph.Advance;
    }
}

}  // namespace testsupport
