// TWinControl: a control with a window of its own. It keeps the controls placed on it in
// stacking order (creation order, the last on top), its own invalid region, and paints
// itself and its windowless controls; child windows are clipped out of its drawing.
#pragma once

#include <vector>

#include "Canvas.h"
#include "Control.h"
#include "Platform.h"
#include "gfx/DirtyRects.h"
#include "gfx/Region.h"

class TWinControl : public TControl {
public:
    explicit __fastcall TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

    void Invalidate() override;
    // Marks part of this window (its own coordinates) for repainting.
    void InvalidateRect(const TRect& rect);
    void Update() override;
    bool HasInvalidArea() const;
    // Paints the invalid areas of this window and of its child windows.
    void PaintInvalid();

    // The control that takes mouse input at (x, y) in this window's coordinates: a child
    // window, else the topmost visible and enabled windowless control, else this window.
    TControl* ControlAtPos(int x, int y);
    // Where this window may draw on the top-level surface: its area inside every parent,
    // less its visible child windows.
    TRegion VisibleRegion();
    // The top-level surface this window draws on, and the record of what was drawn on it
    // since the last present; false while there is none. The form at the root answers for
    // every window on it; a window that is on no form has none.
    virtual bool GetSurface(platform::PixelBuffer& surface, TDirtyRects*& dirty);
    TWinControl* AsWinControl() override { return this; }

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }

protected:
    // Paints `area` (top-level surface coordinates, already clipped to this window and
    // clear of child windows) with `canvas`: background, then the windowless controls.
    virtual void PaintWindow(TCanvas& canvas, const TRegion& area);
    // Drawing context for a canvas that paints this window's own surface.
    bool GetWindowDrawContext(TDrawContext& context);

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void PaintArea(const TRegion& area);

    std::vector<TControl*> controls_;
    TRegion invalid_;  // this window's coordinates
};
