// TImage: a windowless frame for a picture. Without a picture it draws nothing, so what
// lies beneath shows through.
#pragma once

#include <memory>

#include "GraphicControl.h"
#include "Picture.h"

class TImage : public TGraphicControl {
public:
    explicit __fastcall TImage(TComponent* AOwner);

    TPicture* const Picture;

    bool GetStretch() const { return stretch_; }
    void SetStretch(bool stretch);
    PROPERTY(bool, Stretch, TImage, GetStretch, SetStretch);

    // Tells the picture the frame's size, the size a stretched picture is drawn at.
    void SetBounds(int left, int top, int width, int height) override;

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }

protected:
    // Stretched: the picture fills the frame. Otherwise it keeps its own size, at the
    // top-left corner or centered.
    void Paint() override;

private:
    std::unique_ptr<TPicture> picture_;
    bool stretch_ = false;
    bool center_ = false;
};
