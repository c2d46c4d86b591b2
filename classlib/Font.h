// A font description. Whatever the name, text is drawn from the Traditional Chinese
// bitmap font, at the strike that matches Height.
#pragma once

#include <vector>

#include "Color.h"
#include "Component.h"
#include "Property.h"

class TPropertyValue;
class TFontFace;

class TFont : public TObject {
public:
    TColor GetColor() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    int GetHeight() const { return height_; }
    void SetHeight(int height) { height_ = height; }
    const AnsiString& GetName() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }

    PROPERTY(TColor, Color, TFont, GetColor, SetColor);
    PROPERTY(int, Height, TFont, GetHeight, SetHeight);
    PROPERTY(AnsiString, Name, TFont, GetName, SetName);

    void Assign(const TFont& other);
    TFontFace& Face() const;
    // Reads "Color", "Height", "Name", "Charset", "Style" (the part after "Font.").
    bool ReadProperty(const AnsiString& name, const TPropertyValue& value);

private:
    TColor color_ = clWindowText;
    int height_ = -11;
    AnsiString name_ = "MS Sans Serif";
    int charset_ = 1;
    std::vector<AnsiString> style_;
};
