// The brush of a canvas: the fill behind text and rectangles.
#pragma once

#include "Color.h"
#include "Component.h"
#include "Property.h"

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TObject {
public:
    TColor GetColor() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    TBrushStyle GetStyle() const { return style_; }
    void SetStyle(TBrushStyle style) { style_ = style; }

    PROPERTY(TColor, Color, TBrush, GetColor, SetColor);
    PROPERTY(TBrushStyle, Style, TBrush, GetStyle, SetStyle);

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};
