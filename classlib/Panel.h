// TPanel: a child window that fills itself with its color, draws its bevel, and shows its
// caption on one line, centered both ways. A new caption repaints the panel alone.
#pragma once

#include <string>

#include "WinControl.h"

#define TBevelCutValues(V) V(bvNone) V(bvLowered) V(bvRaised) V(bvSpace)
PUBLISHED_ENUM(TBevelCut, TBevelCutValues);

class TPanel : public TWinControl {
public:
    explicit __fastcall TPanel(TComponent* AOwner);

    TBevelCut GetBevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut bevel);
    PROPERTY(TBevelCut, BevelOuter, TPanel, GetBevelOuter, SetBevelOuter);

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }

protected:
    void PaintWindow(TCanvas& canvas, const TRegion& area) override;

private:
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    // The caption decoded for drawing, kept so a repaint reuses its room.
    std::u32string captionCodes_;
};
