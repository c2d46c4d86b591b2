// A font description. Whatever the name, text is drawn from the Traditional Chinese
// bitmap font, at the strike that matches Height.
#pragma once

#include <functional>
#include <vector>

#include "Color.h"
#include "Component.h"
#include "Property.h"

class TPropertyValue;
class TFontFace;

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
    TFontFace& Face() const;
    // Reads "Color", "Height", "Name", "Charset", "Style" (the part after "Font.").
    bool ReadProperty(const AnsiString& name, const TPropertyValue& value);

private:
    void Changed() {
        if (OnChange)
            OnChange();
    }

    TColor color_ = clWindowText;
    int height_ = -11;
    AnsiString name_ = "MS Sans Serif";
    int charset_ = 1;
    std::vector<AnsiString> style_;
};
