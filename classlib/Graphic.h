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
    // The size the picture is expected to be drawn at (0 x 0: not known), given before it is
    // loaded, so a picture that gets ready ahead of its first draw gets ready at that size.
    virtual void SetDrawSize(int, int) {}

    // Called after the picture has changed.
    std::function<void()> OnChange;

protected:
    void Changed() {
        if (OnChange)
            OnChange();
    }
};
