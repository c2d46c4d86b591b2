#include "PaintBox.h"

#include "PropertyValue.h"

__fastcall TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    if (OnPaint)
        OnPaint(this);
}

bool TPaintBox::ReadProperty(const AnsiString& name, const TPropertyValue& value) {
    if (name == "OnPaint") {
        OnPaint = value.AsEvent<TNotifyEvent>();
        return true;
    }
    return TGraphicControl::ReadProperty(name, value);
}
