#include "FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>

#include "FontFile.h"

namespace {

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib))
            throw EFontNotFound("FreeType cannot start.");
        return lib;
    }();
    return library;
}

}  // namespace

void TFontFace::CheckInstalled() {
    TFontFile::CheckInstalled();
}

TFontFace& TFontFace::ForHeight(int height) {
    static std::map<int, std::unique_ptr<TFontFace>> faces;
    auto& face = faces[height];
    if (!face)
        face.reset(new TFontFace(height));
    return *face;
}

TFontFace::TFontFace(int height) : stream_(std::make_unique<FT_StreamRec>()) {
    const int index = TFontFile::Open(*stream_);
    FT_Open_Args args = {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream_.get();
    // FreeType closes the stream whether or not the face opens.
    if (FT_Open_Face(Library(), &args, std::max(index, 0), &face_))
        throw EFontNotFound("The font file " + TFontFile::Describe() + " cannot be read.");
    // A collection whose faces the system did not number, or numbered otherwise than we
    // took them to be: the face is the one named so.
    for (int next = 0; std::string(face_->family_name ? face_->family_name : "") != FamilyName;
         ++next) {
        if (next == std::max(index, 0))
            ++next;  // the face opened first
        const long count = face_->num_faces;
        FT_Done_Face(face_);  // closes the stream too
        face_ = nullptr;
        if (next < count)
            TFontFile::Open(*stream_);
        if (next >= count || FT_Open_Face(Library(), &args, next, &face_))
            throw EFontNotFound(std::string("The font \"") + FamilyName + "\" is not in " +
                                TFontFile::Describe() + ".");
    }
    // Pick the strike that fits the requested height best.
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < face_->num_fixed_sizes; ++i) {
        FT_Select_Size(face_, i);
        int ascent = static_cast<int>(face_->size->metrics.ascender >> 6);
        int line = ascent - static_cast<int>(face_->size->metrics.descender >> 6);
        int distance = std::abs((height < 0 ? ascent : line) - std::abs(height));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0) {
        FT_Done_Face(face_);
        throw EFontNotFound("The font file " + TFontFile::Describe() + " has no bitmap strikes.");
    }
    FT_Select_Size(face_, best);
    ascent_ = static_cast<int>(face_->size->metrics.ascender >> 6);
    lineHeight_ = ascent_ - static_cast<int>(face_->size->metrics.descender >> 6);
}

TFontFace::~TFontFace() {
    FT_Done_Face(face_);
}

const TGlyph& TFontFace::Glyph(char32_t code) {
    auto found = glyphs_.find(code);
    if (found != glyphs_.end())
        return found->second;
    TGlyph glyph;
    if (FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
        const FT_Bitmap& bitmap = face_->glyph->bitmap;
        glyph.Width = static_cast<int>(bitmap.width);
        glyph.Height = static_cast<int>(bitmap.rows);
        glyph.Left = face_->glyph->bitmap_left;
        glyph.Top = face_->glyph->bitmap_top;
        glyph.Advance = static_cast<int>(face_->glyph->advance.x >> 6);
        glyph.Mask.resize(static_cast<size_t>(glyph.Width) * glyph.Height);
        for (int y = 0; y < glyph.Height; ++y) {
            const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
            for (int x = 0; x < glyph.Width; ++x) {
                bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                               ? (row[x >> 3] >> (7 - (x & 7))) & 1
                               : row[x] >= 128;
                glyph.Mask[static_cast<size_t>(y) * glyph.Width + x] = ink;
            }
        }
    }
    return glyphs_.emplace(code, std::move(glyph)).first->second;
}

int TFontFace::TextWidth(const std::u32string& text) {
    int width = 0;
    for (char32_t code : text)
        width += Glyph(code).Advance;
    return width;
}
