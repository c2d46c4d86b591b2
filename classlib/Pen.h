// The pen of a canvas: color, width and raster mode of lines.
#pragma once

#include "Color.h"
#include "Component.h"
#include "Property.h"

enum TPenMode { pmCopy, pmNotXor };

// A plain holder of state: the setters store the value unchecked and notify nobody, so a new
// setting matters only to code that reads the pen afterwards.
class TPen : public TObject {
public:
    TColor GetColor() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    int GetWidth() const { return width_; }
    void SetWidth(int width) { width_ = width; }
    TPenMode GetMode() const { return mode_; }
    void SetMode(TPenMode mode) { mode_ = mode; }

    // Assigning to a property calls its setter, reading it the getter.
    PROPERTY(TColor, Color, TPen, GetColor, SetColor);
    PROPERTY(int, Width, TPen, GetWidth, SetWidth);
    PROPERTY(TPenMode, Mode, TPen, GetMode, SetMode);

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenMode mode_ = pmCopy;
};
