/*
 * Gives a windowless control a canvas that draws on the parent's surface, shifted to the control's
 * origin and clipped to the parent's visible region.
 */
#include "GraphicControl.h"

#include "WinControl.h"

__fastcall TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), Canvas(new TCanvas(this)), canvas_(Canvas) {}

void TGraphicControl::PaintIn(const TRegion& area) {
    // The canvas gets a pointer to the caller's region, so it is reset on both ways out of Paint.
    Canvas->SetPaintArea(&area);
    try {
        Paint();
    } catch (...) {
        Canvas->SetPaintArea(nullptr);
        throw;
    }
    Canvas->SetPaintArea(nullptr);
}

bool TGraphicControl::GetDrawContext(TDrawContext& context) {
    TWinControl* parent = GetParent();
    if (!parent || !parent->GetSurface(context.Surface, context.Dirty))
        return false;
    context.Origin = ClientOrigin();
    TRect bounds = ClientRect().Offset(context.Origin.X, context.Origin.Y);
    context.Clip = parent->VisibleRegion().Intersect(bounds);
    return true;
}
