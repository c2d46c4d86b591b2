#include "Image.h"

#include "PropertyValue.h"

__fastcall TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    Invalidate();
}

bool TImage::ReadProperty(const AnsiString& name, const TPropertyValue& value) {
    if (name == "Stretch") {
        stretch_ = value.AsBoolean();
    } else if (name == "Center") {
        center_ = value.AsBoolean();
    } else if (name == "Proportional") {
        proportional_ = value.AsBoolean();
    } else if (name == "Transparent") {
        transparent_ = value.AsBoolean();
    } else {
        return TGraphicControl::ReadProperty(name, value);
    }
    return true;
}
