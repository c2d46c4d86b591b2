// A font description. Whatever the name, text is drawn from the built-in glyph table of the
// Traditional Chinese bitmap font, at the strike that matches Height.
#pragma once

#include <functional>

#include "Color.h"
#include "Component.h"
#include "Property.h"
#include "TypInfo.h"

class TFontFace;

// Character sets a form stream may name. Text is always code page 950, whatever the font's.
#define TFontCharsetValues(V) V(ANSI_CHARSET, 0) V(DEFAULT_CHARSET, 1) V(CHINESEBIG5_CHARSET, 136)
PUBLISHED_CONSTANTS(TFontCharset, TFontCharsetValues);

class TFont : public TObject {
public:
    TColor GetColor() const { return color_; }
    void SetColor(TColor color) {
        color_ = color;
        Changed();
    }
    int GetHeight() const { return height_; }
    void SetHeight(int height) {
        height_ = height;
        Changed();
    }
    const AnsiString& GetName() const { return name_; }
    void SetName(const AnsiString& name) {
        name_ = name;
        Changed();
    }

    PROPERTY(TColor, Color, TFont, GetColor, SetColor);
    PROPERTY(int, Height, TFont, GetHeight, SetHeight);
    PROPERTY(AnsiString, Name, TFont, GetName, SetName);

    // Called after each change made through the properties.
    std::function<void()> OnChange;

    void Assign(const TFont& other);
    const TFontFace& Face() const;
    // The properties a form stream sets as "Font.Color" and so on.
    static const TTypeInfo& StaticTypeInfo();

private:
    void Changed() {
        if (OnChange)
            OnChange();
    }

    TColor color_ = clWindowText;
    int height_ = -11;
    AnsiString name_ = "MS Sans Serif";
};
