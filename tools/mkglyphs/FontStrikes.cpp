/*
 * Opens one named face of a font file and copies glyph bitmaps out of its fixed-size strikes.
 * StrikeFor picks a strike by height and Read selects one and renders the requested codes through
 * Rendered. The selected strike and the last loaded glyph are state inside the FreeType face, so
 * each load must be followed by its copy before the next.
 */
#include "FontStrikes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tools {

namespace {

// One library serves the whole process, started on first use. If starting throws, the static stays
// uninitialised and the next call tries again.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created))
            throw std::runtime_error("FreeType cannot start");
        return created;
    }();
    return library;
}

std::string CodeName(char32_t code) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

constexpr FT_Int32 RenderFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;

}  // namespace

FontStrikes::FontStrikes(const std::string& path, const std::string& family) : path_(path) {
    long faces = 1;
    for (long index = 0; index < faces && !face_; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(Library(), path.c_str(), index, &face))
            throw std::runtime_error(path + ": not a font file FreeType can read");
        // The number of faces is known only once a face is open, so the loop starts with a count
        // of 1 and corrects it here. The first face whose family name matches exactly is kept; the
        // others are closed.
        faces = face->num_faces;
        if (face->family_name && family == face->family_name)
            face_ = face;
        else
            FT_Done_Face(face);
    }
    if (!face_)
        throw std::runtime_error(path + ": holds no face named \"" + family + "\"");
    if (face_->num_fixed_sizes == 0) {
        // The destructor does not run when a constructor throws, so the face must be released by
        // hand.
        FT_Done_Face(face_);
        throw std::runtime_error(path + ": \"" + family + "\" has no bitmap strikes");
    }
}

FontStrikes::~FontStrikes() {
    FT_Done_Face(face_);
}

void FontStrikes::Select(int strike) {
    if (FT_Select_Size(face_, strike))
        throw std::runtime_error(path_ + ": cannot select strike " + std::to_string(strike));
}

// Measuring a strike means selecting it, so this leaves the last one tried selected, not the one
// returned. With ascents 10 and 13, a height of -12 is 2 and 1 away, giving strike 1. The
// constructor ensures there is at least one strike, so -1 is not returned.
int FontStrikes::StrikeFor(int height) {
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < face_->num_fixed_sizes; ++i) {
        Select(i);
        // FreeType metrics are in 64ths of a pixel, so 832 >> 6 is 13. The descender is negative
        // below the baseline, and subtracting it adds to the line height.
        const int ascent = static_cast<int>(face_->size->metrics.ascender >> 6);
        const int line = ascent - static_cast<int>(face_->size->metrics.descender >> 6);
        const int distance = std::abs((height < 0 ? ascent : line) - std::abs(height));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Copies the glyph out of the face's slot, which the next load overwrites.
GlyphBitmap FontStrikes::Rendered() const {
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    GlyphBitmap glyph;
    glyph.Width = static_cast<int>(bitmap.width);
    glyph.Height = static_cast<int>(bitmap.rows);
    glyph.Left = slot->bitmap_left;
    glyph.Top = slot->bitmap_top;
    glyph.Advance = static_cast<int>(slot->advance.x >> 6);
    glyph.Ink.reserve(static_cast<size_t>(glyph.Width) * glyph.Height);
    for (int y = 0; y < glyph.Height; ++y) {
        const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
        for (int x = 0; x < glyph.Width; ++x)
            glyph.Ink.push_back(bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                    ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                    : row[x] >= 128);
    }
    return glyph;
}

StrikeGlyphs FontStrikes::Read(int strike, const std::vector<char32_t>& codes) {
    Select(strike);
    StrikeGlyphs strikeGlyphs;
    strikeGlyphs.Ascent = static_cast<int>(face_->size->metrics.ascender >> 6);
    strikeGlyphs.LineHeight =
        strikeGlyphs.Ascent - static_cast<int>(face_->size->metrics.descender >> 6);
    if (FT_Load_Glyph(face_, 0, RenderFlags))
        throw std::runtime_error(path_ + ": the missing-glyph box of strike " +
                                 std::to_string(strike) + " cannot be drawn");
    strikeGlyphs.Missing = Rendered();
    for (char32_t code : codes) {
        // Index 0 means the face has no such character, so the box drawn above is reused. A
        // character the face does have but cannot draw is an error instead.
        if (FT_Get_Char_Index(face_, code) == 0) {
            strikeGlyphs.Glyphs.emplace_back(code, strikeGlyphs.Missing);
            continue;
        }
        if (FT_Load_Char(face_, code, RenderFlags))
            throw std::runtime_error(path_ + ": the glyph of " + CodeName(code) +
                                     " cannot be drawn");
        strikeGlyphs.Glyphs.emplace_back(code, Rendered());
    }
    return strikeGlyphs;
}

}  // namespace tools
