/*
 * Painting hands the control itself to the OnPaint handler as the sender; with no handler
 * assigned, nothing is drawn at all.
 */
#include "PaintBox.h"

__fastcall TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    if (OnPaint)
        OnPaint(this);
}

const TTypeInfo& TPaintBox::StaticTypeInfo() {
    static constexpr TPropInfo properties[] = {
        {"OnPaint", tkMethod, Field<&TPaintBox::OnPaint>},
    };
    static constexpr TTypeInfo type(properties, &TGraphicControl::StaticTypeInfo);
    return type;
}
