/*
 * Keeps the controls on a window, gathers its invalid area and repaints it. Invalid rectangles are
 * held in the window's own coordinates; Update shifts them to the top-level surface, cuts them to
 * VisibleRegion and passes them through PaintArea to PaintWindow. Each window paints only its own
 * share, and PaintInvalid carries the work down to the child windows. The surface comes from the
 * nearest parent whose GetSurface supplies one.
 */
#include "WinControl.h"

#include <algorithm>

namespace {
// An invalid region that keeps growing in pieces is kept as its bounding box instead.
constexpr size_t MaxInvalidRects = 16;

// A canvas host that draws on a window's own surface, for background painting.
class TWindowSurfaceHost : public TCanvasHost {
public:
    explicit TWindowSurfaceHost(TDrawContext context) : context_(std::move(context)) {}
    bool GetDrawContext(TDrawContext& context) override {
        // The context handed out carries the clip PaintArea chose, so the canvas cannot draw on
        // the rest of the window.
        context = context_;
        return true;
    }

private:
    TDrawContext context_;
};
}  // namespace

__fastcall TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // The controls on this window may outlive it briefly (its owner frees them later).
    for (TControl* control : controls_)
        control->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    // The remaining controls keep their order, which is the stacking order; a control that is not
    // listed changes nothing.
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::Invalidate() {
    InvalidateRect(ClientRect());
}

void TWinControl::InvalidateRect(const TRect& rect) {
    if (!IsShowing())
        return;
    TRect cut = rect.Intersect(ClientRect());
    if (cut.IsEmpty())
        return;
    invalid_.Add(cut);
    // The 17th rectangle triggers the collapse: repainting some extra area is accepted to keep the
    // region short.
    if (invalid_.Rects().size() > MaxInvalidRects)
        invalid_ = TRegion(invalid_.Bounds());
}

bool TWinControl::HasInvalidArea() const {
    if (!invalid_.IsEmpty())
        return true;
    for (TControl* control : controls_)
        if (TWinControl* window = control->AsWinControl())
            if (window->HasInvalidArea())
                return true;
    return false;
}

void TWinControl::Update() {
    if (invalid_.IsEmpty())
        return;
    TRegion invalid;
    // The region is emptied before painting starts, so whatever is invalidated during the painting
    // is kept for the next Update instead of being cleared with this one.
    std::swap(invalid, invalid_);
    if (!IsShowing())
        return;
    TPoint origin = ClientOrigin();
    TRegion area;
    // With the client origin at (10, 20), a rectangle from (0, 0) to (5, 5) becomes (10, 20) to
    // (15, 25).
    for (const TRect& rect : invalid.Rects())
        area.Add(rect.Offset(origin.X, origin.Y));
    PaintArea(area.Intersect(VisibleRegion()));
}

void TWinControl::PaintInvalid() {
    Update();
    for (TControl* control : controls_)
        if (TWinControl* window = control->AsWinControl())
            window->PaintInvalid();
}

void TWinControl::PaintArea(const TRegion& area) {
    if (area.IsEmpty())
        return;
    TDrawContext context;
    if (!GetWindowDrawContext(context))
        return;
    // Replaces the whole visible region set by GetWindowDrawContext with just the part to repaint.
    context.Clip = area;
    TWindowSurfaceHost host(context);
    TCanvas canvas(&host);
    canvas.SetPaintArea(&area);
    PaintWindow(canvas, area);
}

void TWinControl::PaintWindow(TCanvas& canvas, const TRegion& area) {
    canvas.Brush->Color = GetColor();
    canvas.FillRect(ClientRect());
    TPoint origin = ClientOrigin();
    // Runs from the bottom of the stack to the top, so later controls cover earlier ones. Child
    // windows are skipped because they paint from their own invalid regions.
    for (TControl* control : controls_) {
        if (control->AsWinControl() || !control->Visible)
            continue;
        TRect bounds = control->BoundsRect().Offset(origin.X, origin.Y);
        TRegion part = area.Intersect(bounds);
        if (!part.IsEmpty())
            control->PaintIn(part);
    }
}

bool TWinControl::GetSurface(platform::PixelBuffer& surface, TDirtyRects*& dirty) {
    TWinControl* parent = GetParent();
    return parent && parent->GetSurface(surface, dirty);
}

bool TWinControl::GetWindowDrawContext(TDrawContext& context) {
    if (!GetSurface(context.Surface, context.Dirty))
        return false;
    context.Origin = ClientOrigin();
    context.Clip = VisibleRegion();
    return true;
}

TRegion TWinControl::VisibleRegion() {
    TPoint origin = ClientOrigin();
    TRect visible = ClientRect().Offset(origin.X, origin.Y);
    // Every ancestor cuts the rectangle, since a window may reach past its parent's edge. All the
    // rectangles are in surface coordinates before they are intersected.
    for (const TWinControl* parent = GetParent(); parent; parent = parent->GetParent()) {
        TPoint parentOrigin = parent->ClientOrigin();
        visible = visible.Intersect(parent->ClientRect().Offset(parentOrigin.X, parentOrigin.Y));
    }
    platform::PixelBuffer surface;
    TDirtyRects* dirty = nullptr;
    if (GetSurface(surface, dirty))
        visible = visible.Intersect({0, 0, surface.Width, surface.Height});
    TRegion region(visible);
    // Subtracting the direct child windows is enough: deeper ones are clipped to them by this same
    // method.
    for (TControl* control : controls_)
        if (control->AsWinControl() && control->Visible)
            region.Subtract(control->BoundsRect().Offset(origin.X, origin.Y));
    return region;
}

TControl* TWinControl::ControlAtPos(int x, int y) {
    // Child windows are tried before any windowless control, whatever their stacking order, and
    // from the last to the first because the last is on top. Enabled is not asked of them, so a
    // disabled window still takes the point.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TWinControl* window = (*it)->AsWinControl();
        if (window && window->Visible && window->BoundsRect().Contains(x, y))
            return window->ControlAtPos(x - window->Left, y - window->Top);
    }
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        if (!control->AsWinControl() && control->Visible && control->Enabled &&
            control->BoundsRect().Contains(x, y))
            return control;
    }
    return this;
}

const TTypeInfo& TWinControl::StaticTypeInfo() {
    static constexpr TPropInfo properties[] = {
        {"TabOrder", tkInteger, Ignored},  // no keyboard focus moves between windows
    };
    static constexpr TTypeInfo type(properties, &TControl::StaticTypeInfo);
    return type;
}
