// TCustomForm: a top-level window. It owns the desktop window and its 32-bit surface,
// turns desktop events into control events (mouse routing, capture, cursor shape), and
// presents what was drawn at the end of each turn of the message loop.
#pragma once

#include <memory>

#include "DesktopWindow.h"
#include "Platform.h"
#include "WinControl.h"
#include "gfx/DirtyRects.h"

#define TFormBorderStyleValues(V) \
    V(bsNone) V(bsSingle) V(bsSizeable) V(bsDialog) V(bsToolWindow) V(bsSizeToolWin)
PUBLISHED_ENUM(TFormBorderStyle, TFormBorderStyleValues);
#define TWindowStateValues(V) V(wsNormal) V(wsMinimized) V(wsMaximized)
PUBLISHED_ENUM(TWindowState, TWindowStateValues);

class TCustomForm : public TWinControl {
public:
    explicit __fastcall TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
    TWindowState GetWindowState() const { return windowState_; }
    void SetWindowState(TWindowState state) { windowState_ = state; }
    int GetClientWidth() const { return Width; }
    void SetClientWidth(int width) { Width = width; }
    int GetClientHeight() const { return Height; }
    void SetClientHeight(int height) { Height = height; }
    uintptr_t GetHandle() const { return reinterpret_cast<uintptr_t>(DesktopWindow()); }

    PROPERTY(TFormBorderStyle, BorderStyle, TCustomForm, GetBorderStyle, SetBorderStyle);
    PROPERTY(TWindowState, WindowState, TCustomForm, GetWindowState, SetWindowState);
    PROPERTY(int, ClientWidth, TCustomForm, GetClientWidth, SetClientWidth);
    PROPERTY(int, ClientHeight, TCustomForm, GetClientHeight, SetClientHeight);
    READONLY_PROPERTY(uintptr_t, Handle, TCustomForm, GetHandle);

    TNotifyEvent OnActivate;
    TNotifyEvent OnResize;
    TCloseEvent OnClose;

    // Creates the desktop window, hidden, at its final size.
    void CreateHandle();
    platform::Window* DesktopWindow() const { return window_ ? window_->Port() : nullptr; }
    void Show();
    void Hide();
    // Runs OnClose; unless the handler says caNone, the main form ends the application
    // and any other form hides.
    void Close();

    void SetBounds(int left, int top, int width, int height) override;
    void HandleEvent(const platform::Event& event);
    // Copies what was drawn since the last call to the screen.
    void Present();
    bool GetSurface(platform::PixelBuffer& surface, TDirtyRects*& dirty) override;
    void SetTitle(const AnsiString& title);
    TCustomForm* AsForm() override { return this; }

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }

private:
    void FetchSurface();
    // The form and its child windows are to be painted whole.
    void InvalidateWithChildren();
    void UpdateCursor(TControl* target);

    TFormBorderStyle borderStyle_ = bsSizeable;
    TWindowState windowState_ = wsNormal;
    std::unique_ptr<TDesktopWindow> window_;
    platform::PixelBuffer surface_;
    TDirtyRects dirty_;
    TControl* capture_ = nullptr;
    platform::Cursor shownCursor_ = platform::Cursor::Arrow;
    bool activated_ = false;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};
