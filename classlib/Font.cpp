#include "Font.h"

#include "FontFace.h"
#include "PropertyValue.h"

void TFont::Assign(const TFont& other) {
    color_ = other.color_;
    height_ = other.height_;
    name_ = other.name_;
    charset_ = other.charset_;
    style_ = other.style_;
}

TFontFace& TFont::Face() const {
    return TFontFace::ForHeight(height_);
}

bool TFont::ReadProperty(const AnsiString& name, const TPropertyValue& value) {
    if (name == "Color") {
        color_ = value.AsColor();
    } else if (name == "Height") {
        height_ = value.AsInteger();
    } else if (name == "Name") {
        name_ = value.AsString();
    } else if (name == "Charset") {
        static const char* const names[] = {"ANSI_CHARSET", "DEFAULT_CHARSET",
                                            "CHINESEBIG5_CHARSET"};
        static const int codes[] = {0, 1, 136};
        charset_ =
            value.Kind == TValueKind::Ident ? codes[value.AsEnum<int>(names)] : value.AsInteger();
    } else if (name == "Style") {
        style_ = value.AsSet();
    } else {
        return false;
    }
    return true;
}
