#include "Image.h"

#include "PropertyValue.h"

__fastcall TImage::TImage(TComponent* AOwner)
    : TGraphicControl(AOwner), Picture(new TPicture), picture_(Picture) {
    SetBounds(0, 0, 105, 105);
    Picture->OnChange = [this] { Invalidate(); };
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    Invalidate();
}

void TImage::Paint() {
    TGraphic* graphic = Picture->Graphic;
    if (!graphic)
        return;
    TRect rect = ClientRect();
    if (!stretch_) {
        int left = center_ ? (rect.Width() - graphic->Width) / 2 : 0;
        int top = center_ ? (rect.Height() - graphic->Height) / 2 : 0;
        rect = Bounds(left, top, graphic->Width, graphic->Height);
    }
    Canvas->StretchDraw(rect, graphic);
}

bool TImage::ReadProperty(const AnsiString& name, const TPropertyValue& value) {
    if (name == "Picture.Data") {
        Picture->ReadData(value.AsBytes());
    } else if (name == "Stretch") {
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
