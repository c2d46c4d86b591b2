// TGraphicControl: a control without a window of its own, drawn on its parent's surface
// in stacking order. Its canvas is clipped to the control and to the parent's visible area.
#pragma once

#include <memory>

#include "Canvas.h"
#include "Control.h"

class TGraphicControl : public TControl, private TCanvasHost {
public:
    explicit __fastcall TGraphicControl(TComponent* AOwner);

    TCanvas* const Canvas;

    void PaintIn(const TRegion& area) override;

protected:
    // Draws the control on Canvas; the canvas is clipped to the area being painted.
    virtual void Paint() {}

private:
    bool GetDrawContext(TDrawContext& context) override;

    std::unique_ptr<TCanvas> canvas_;
};
