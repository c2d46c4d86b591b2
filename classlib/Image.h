// TImage: a windowless frame for a picture. Without a picture it draws nothing, so what
// lies beneath shows through.
#pragma once

#include "GraphicControl.h"

class TImage : public TGraphicControl {
public:
    explicit __fastcall TImage(TComponent* AOwner);

    bool GetStretch() const { return stretch_; }
    void SetStretch(bool stretch);
    PROPERTY(bool, Stretch, TImage, GetStretch, SetStretch);

    bool ReadProperty(const AnsiString& name, const TPropertyValue& value) override;

private:
    bool stretch_ = false;
    bool center_ = false;
    bool proportional_ = false;
    bool transparent_ = false;
};
