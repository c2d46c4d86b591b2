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
        TColor color;
        if (value.Kind == TValueKind::Ident) {
            if (!IdentToColor(value.AsIdent(), color))
                throw EReadError(Msg::InvalidPropertyValue);
        } else {
            color = value.AsInteger();
        }
        color_ = color;
    } else if (name == "Height") {
        height_ = value.AsInteger();
    } else if (name == "Name") {
        name_ = value.AsString();
    } else if (name == "Charset") {
        static const char* const charsets[][2] = {
            {"ANSI_CHARSET", "0"}, {"DEFAULT_CHARSET", "1"}, {"CHINESEBIG5_CHARSET", "136"}};
        if (value.Kind != TValueKind::Ident) {
            charset_ = value.AsInteger();
            return true;
        }
        for (const auto& charset : charsets)
            if (value.AsIdent() == charset[0]) {
                charset_ = std::stoi(charset[1]);
                return true;
            }
        throw EReadError(Msg::InvalidPropertyValue);
    } else if (name == "Style") {
        style_ = value.AsSet();
    } else {
        return false;
    }
    return true;
}
