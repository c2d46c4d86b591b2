#include "Font.h"

#include "gfx/FontFace.h"

void TFont::Assign(const TFont& other) {
    color_ = other.color_;
    height_ = other.height_;
    name_ = other.name_;
}

const TFontFace& TFont::Face() const {
    return TFontFace::ForHeight(height_);
}

const TTypeInfo& TFont::StaticTypeInfo() {
    // Stored without OnChange: the control whose font it is reads the rest of the stream.
    // Only the bitmap font's strikes are drawn, so charset and style are not kept.
    static constexpr TPropInfo properties[] = {
        {"Color", tkColor, Field<&TFont::color_>},
        {"Height", tkInteger, Field<&TFont::height_>},
        {"Name", tkString, Field<&TFont::name_>},
        {"Charset", tkInteger, Ignored, TFontCharsetIdents},
        {"Style", tkSet, Ignored},
    };
    static constexpr TTypeInfo type(properties, nullptr);
    return type;
}
