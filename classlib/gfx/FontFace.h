// Text from the bitmap strikes of the Traditional Chinese font, found through the system
// (TFontFile) and rasterized by FreeType. Glyphs are 1-bit masks, kept once loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Exception.h"

struct FT_FaceRec_;
struct FT_StreamRec_;

// The font is missing or unreadable. One of the library's exceptions, so that a failure
// inside a paint reaches the error box with its text like any other.
class EFontNotFound : public Exception {
    using Exception::Exception;
};

struct TGlyph {
    int Width = 0;
    int Height = 0;
    int Left = 0;  // from the pen position to the mask's left column
    int Top = 0;   // from the baseline up to the mask's top row
    int Advance = 0;
    std::vector<uint8_t> Mask;  // one byte a pixel, non-zero = ink
};

class TFontFace {
public:
    static constexpr const char* FamilyName = "AR PL UMing TW";

    // The face for a class-library font height: negative = the character height, which
    // picks the strike whose ascent is that many pixels; positive = the cell (line) height.
    static TFontFace& ForHeight(int height);
    // Finds the font file; throws EFontNotFound with a clear text when it is missing.
    static void CheckInstalled();

    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    int Ascent() const { return ascent_; }
    int LineHeight() const { return lineHeight_; }
    const TGlyph& Glyph(char32_t code);
    int TextWidth(const std::u32string& text);

private:
    explicit TFontFace(int height);

    std::unique_ptr<FT_StreamRec_> stream_;
    FT_FaceRec_* face_ = nullptr;
    int ascent_ = 0;
    int lineHeight_ = 0;
    std::unordered_map<char32_t, TGlyph> glyphs_;
};
