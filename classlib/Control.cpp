/*
 * Holds a control's state and turns changes to it into repaint requests. Setters store the value
 * and call Invalidate, directly or through Changed, which hands the control's bounds to its
 * parent. Color and font are looked up through the chain of parents while the control has none of
 * its own. The same chain decides whether the control is showing and where it lies.
 */
#include "Control.h"

#include "WinControl.h"

__fastcall TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), Font(new TFont), font_(Font) {
    // A font set on the control itself is the control's own from then on.
    Font->OnChange = [this] {
        parentFont_ = false;
        Changed();
    };
}

TControl::~TControl() {
    // Leaves the parent while the bounds still exist, since SetParent may invalidate them. Virtual
    // calls made here reach TControl's versions, not a derived class's.
    SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    // Bounds play no part in IsShowing, so one answer serves both calls. The first must come
    // before the assignments because Invalidate reads the current bounds.
    bool showing = IsShowing();
    if (showing)
        Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (showing)
        Invalidate();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_)
        return;
    // Visibility is part of IsShowing, so at most one of the two checks passes: this one when
    // hiding, the later one when showing.
    if (IsShowing())
        Invalidate();
    visible_ = visible;
    if (IsShowing())
        Invalidate();
}

void TControl::SetCaption(const AnsiString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    Changed();
}

TColor TControl::GetColor() const {
    if (parentColor_ && parent_)
        return parent_->GetColor();
    return color_;
}

void TControl::SetColor(TColor color) {
    color_ = color;
    parentColor_ = false;
    Changed();
}

const TFont& TControl::DrawingFont() const {
    if (parentFont_ && parent_)
        return parent_->DrawingFont();
    return *Font;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_)
        return;
    if (parent_) {
        // Invalidate goes through parent_, so the old area has to be reported before the parent
        // changes.
        if (IsShowing())
            Invalidate();
        parent_->RemoveControl(this);
    }
    parent_ = parent;
    if (parent_) {
        parent_->InsertControl(this);
        if (IsShowing())
            Invalidate();
    }
}

TCustomForm* TControl::GetParentForm() const {
    const TControl* control = this;
    while (control->parent_)
        control = control->parent_;
    return const_cast<TControl*>(control)->AsForm();
}

TPoint TControl::ClientOrigin() const {
    TPoint origin;
    // The topmost control's own position is left out: a button at (10, 5) on a panel at (100, 50)
    // in a form gives (110, 55).
    for (const TControl* control = this; control->parent_; control = control->parent_) {
        origin.X += control->left_;
        origin.Y += control->top_;
    }
    return origin;
}

bool TControl::IsShowing() const {
    for (const TControl* control = this; control; control = control->parent_)
        if (!control->visible_)
            return false;
    // A chain of visible controls that does not end in a form is on no window.
    return GetParentForm() != nullptr;
}

void TControl::Invalidate() {
    if (parent_)
        parent_->InvalidateRect(BoundsRect());
}

void TControl::Update() {
    if (parent_)
        parent_->Update();
}

void TControl::Refresh() {
    Invalidate();
    Update();
}

void TControl::PaintIn(const TRegion&) {}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::SetParentComponent(TComponent* parent) {
    // Anything but a TWinControl, null included, leaves the control without a parent.
    SetParent(dynamic_cast<TWinControl*>(parent));
}

const TTypeInfo& TControl::StaticTypeInfo() {
    // Color goes through its setter, which clears parentColor_, so a ParentColor read after it has
    // the last word.
    static constexpr TPropInfo properties[] = {
        {"Left", tkInteger, Setter<&TControl::SetLeft>},
        {"Top", tkInteger, Setter<&TControl::SetTop>},
        {"Width", tkInteger, Setter<&TControl::SetWidth>},
        {"Height", tkInteger, Setter<&TControl::SetHeight>},
        {"Visible", tkBoolean, Setter<&TControl::SetVisible>},
        {"Enabled", tkBoolean, Setter<&TControl::SetEnabled>},
        {"Caption", tkString, Setter<&TControl::SetCaption>},
        {"Color", tkColor, Setter<&TControl::SetColor>},
        {"ParentColor", tkBoolean, Field<&TControl::parentColor_>},
        {"ParentFont", tkBoolean, Field<&TControl::parentFont_>},
        {"Cursor", tkEnumeration, Field<&TControl::cursor_>, TCursorIdents},
        {"Font", tkClass, Nested<&TControl::StreamedFont>},
        {"OnMouseDown", tkMethod, Field<&TControl::OnMouseDown>},
        {"OnMouseUp", tkMethod, Field<&TControl::OnMouseUp>},
        {"OnMouseMove", tkMethod, Field<&TControl::OnMouseMove>},
    };
    static constexpr TTypeInfo type(properties, &TComponent::StaticTypeInfo);
    return type;
}
