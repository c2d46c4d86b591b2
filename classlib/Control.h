// TControl: anything with a place in a window. Moving, resizing, hiding or showing a control
// invalidates what it covered and what it covers now; the window repaints those areas later.
#pragma once

#include <memory>

#include "Color.h"
#include "Component.h"
#include "Events.h"
#include "Font.h"
#include "Geometry.h"
#include "Property.h"
#include "TypInfo.h"

class TCustomForm;
class TRegion;
class TWinControl;

using TCursor = int;
#define TCursorValues(V) V(crDefault, 0) V(crArrow, -2) V(crCross, -3)
PUBLISHED_CONSTANTS(TCursor, TCursorValues);

class TControl : public TComponent {
public:
    explicit __fastcall TControl(TComponent* AOwner);
    ~TControl() override;

    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    TRect ClientRect() const { return {0, 0, width_, height_}; }

    bool GetVisible() const { return visible_; }
    void SetVisible(bool visible);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    const AnsiString& GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    TColor GetColor() const;
    void SetColor(TColor color);
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor cursor) { cursor_ = cursor; }

    PROPERTY(int, Left, TControl, GetLeft, SetLeft);
    PROPERTY(int, Top, TControl, GetTop, SetTop);
    PROPERTY(int, Width, TControl, GetWidth, SetWidth);
    PROPERTY(int, Height, TControl, GetHeight, SetHeight);
    PROPERTY(bool, Visible, TControl, GetVisible, SetVisible);
    PROPERTY(bool, Enabled, TControl, GetEnabled, SetEnabled);
    PROPERTY(AnsiString, Caption, TControl, GetCaption, SetCaption);
    PROPERTY(TColor, Color, TControl, GetColor, SetColor);
    PROPERTY(TCursor, Cursor, TControl, GetCursor, SetCursor);

    TFont* const Font;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    TWinControl* GetParent() const { return parent_; }
    void SetParent(TWinControl* parent);
    // The top-level window this control is drawn in, or null.
    TCustomForm* GetParentForm() const;
    // Where the control's (0, 0) lies in its top-level window.
    TPoint ClientOrigin() const;
    bool IsShowing() const;

    virtual void Invalidate();
    // Paints what is invalid in the control's window now.
    virtual void Update();
    // Invalidate and Update: the control's area is repainted before this returns.
    void Refresh();
    void Repaint() { Refresh(); }

    // Mouse input, in the control's coordinates.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);

    // Paints a windowless control within `area` (top-level surface coordinates) as part of
    // the window it lies on. A window paints itself, so the default paints nothing.
    virtual void PaintIn(const TRegion& area);

    // The control as a window or a form; null if it is none. Paints, ticks and mouse moves
    // ask this all the time, and a type lookup costs far more.
    virtual TWinControl* AsWinControl() { return nullptr; }
    virtual TCustomForm* AsForm() { return nullptr; }

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }
    void SetParentComponent(TComponent* parent) override;

protected:
    // Caption, font or color changed; the default repaints the control.
    virtual void Changed() { Invalidate(); }
    // The font the control draws with: its own, or its parent's while ParentFont holds.
    const TFont& DrawingFont() const;

    bool parentColor_ = true;
    bool parentFont_ = true;

private:
    friend class TWinControl;  // detaches its controls when it goes first
    // The font for the form reader: a font property read from the stream makes the font the
    // control's own, as setting one in code does.
    TFont* StreamedFont() {
        parentFont_ = false;
        return Font;
    }

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    AnsiString caption_;
    TColor color_ = clBtnFace;
    TCursor cursor_ = crDefault;
    TWinControl* parent_ = nullptr;
    std::unique_ptr<TFont> font_;
};
