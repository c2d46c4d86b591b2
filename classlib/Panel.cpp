/*
 * Paints a panel in layers: the inherited background, then up to two bevels, then the caption on
 * top. Changing the outer bevel through its setter invalidates the panel so that the new edge gets
 * painted.
 */
#include "Panel.h"

#include "StrUtils.h"

__fastcall TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    bevelOuter_ = bevel;
    Invalidate();
}

void TPanel::PaintWindow(TCanvas& canvas, const TRegion& area) {
    TWinControl::PaintWindow(canvas, area);
    TRect frame = ClientRect();
    // The outer bevel shrinks the frame by one pixel per side, so the inner one nests inside it;
    // bvNone and bvSpace draw nothing and take no room.
    for (TBevelCut bevel : {bevelOuter_, bevelInner_}) {
        if (bevel != bvLowered && bevel != bvRaised)
            continue;
        canvas.Brush->Color = bevel == bvRaised ? clWhite : clGray;
        canvas.FillRect({frame.Left, frame.Top, frame.Right, frame.Top + 1});
        canvas.FillRect({frame.Left, frame.Top, frame.Left + 1, frame.Bottom});
        canvas.Brush->Color = bevel == bvRaised ? clGray : clWhite;
        canvas.FillRect({frame.Left, frame.Bottom - 1, frame.Right, frame.Bottom});
        canvas.FillRect({frame.Right - 1, frame.Top, frame.Right, frame.Bottom});
        frame = {frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
    }
    canvas.Font->Assign(DrawingFont());
    canvas.Brush->Style = bsClear;
    Cp950ToUnicode(GetCaption(), captionCodes_);
    // A caption 85 wide on a panel 185 wide starts at 50; a wider caption gives a negative x and
    // overhangs both sides.
    int x = (Width - canvas.TextWidth(captionCodes_)) / 2;
    int y = (Height - canvas.TextHeight(GetCaption())) / 2;
    canvas.TextOut(x, y, captionCodes_);
}

const TTypeInfo& TPanel::StaticTypeInfo() {
    static constexpr TPropInfo properties[] = {
        {"BevelOuter", tkEnumeration, Field<&TPanel::bevelOuter_>, TBevelCutIdents},
        {"BevelInner", tkEnumeration, Field<&TPanel::bevelInner_>, TBevelCutIdents},
    };
    static constexpr TTypeInfo type(properties, &TWinControl::StaticTypeInfo);
    return type;
}
