// TGraphic: a picture that can draw itself scaled into a rectangle of a canvas.
#pragma once

#include <functional>

#include "Component.h"
#include "Geometry.h"
#include "Property.h"

class TCanvas;
class TMemoryReader;

class TGraphic : public TObject {
public:
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    READONLY_PROPERTY(int, Width, TGraphic, GetWidth);
    READONLY_PROPERTY(int, Height, TGraphic, GetHeight);

    // Draws the whole picture scaled to fill `rect` (canvas coordinates).
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    // Reads the picture's stored form, the part of a picture record after the class name.
    virtual void ReadData(TMemoryReader& stream);

    // Called after the picture has changed.
    std::function<void()> OnChange;

protected:
    void Changed() {
        if (OnChange)
            OnChange();
    }
};
