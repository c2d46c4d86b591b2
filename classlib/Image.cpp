#include "Image.h"

__fastcall TImage::TImage(TComponent* AOwner)
    : TGraphicControl(AOwner), Picture(new TPicture), picture_(Picture) {
    SetBounds(0, 0, 105, 105);
    Picture->OnChange = [this] { Invalidate(); };
}

void TImage::SetBounds(int left, int top, int width, int height) {
    TGraphicControl::SetBounds(left, top, width, height);
    // A form sets Stretch after the picture has loaded, so the frame's size is the guess
    // even before it: a picture drawn at its own size after all is decoded again for it.
    Picture->SetDrawSize(Width, Height);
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
        // In a frame 105 wide, a picture 32 wide starts at 36. One 205 wide starts at -50, so its
        // middle shows and the canvas clip cuts both sides.
        int left = center_ ? (rect.Width() - graphic->Width) / 2 : 0;
        int top = center_ ? (rect.Height() - graphic->Height) / 2 : 0;
        rect = Bounds(left, top, graphic->Width, graphic->Height);
    }
    Canvas->StretchDraw(rect, graphic);
}

const TTypeInfo& TImage::StaticTypeInfo() {
    // Field entries name the members themselves, not SetStretch, so loading them does not go
    // through its Invalidate.
    static constexpr TPropInfo properties[] = {
        {"Picture", tkClass, Nested<&TImage::Picture>},
        {"Stretch", tkBoolean, Field<&TImage::stretch_>},
        {"Center", tkBoolean, Field<&TImage::center_>},
        // Stretched pictures fill their frames, and JPEG pictures cover them.
        {"Proportional", tkBoolean, Ignored},
        {"Transparent", tkBoolean, Ignored},
    };
    static constexpr TTypeInfo type(properties, &TGraphicControl::StaticTypeInfo);
    return type;
}
