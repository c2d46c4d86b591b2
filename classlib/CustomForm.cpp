#include "CustomForm.h"

#include "Application.h"
#include "Screen.h"
#include "StrUtils.h"

__fastcall TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    parentColor_ = false;
    parentFont_ = false;
    if (Application)
        Application->AddForm(this);
}

TCustomForm::~TCustomForm() {
    if (Application)
        Application->FormDestroyed(this);
}

void TCustomForm::CreateHandle() {
    // The desktop window comes from the application: a form made while there is none
    // stays without a window, and off the screen.
    if (window_ || !Application)
        return;
    platform::WindowOptions options;
    options.Title = Cp950ToUtf8(Application->Title());
    options.Bounds = BoundsRect();
    options.FullScreen = windowState_ == wsMaximized;
    options.Borderless = borderStyle_ == bsNone;
    window_ = std::make_unique<TDesktopWindow>(Application->Platform(), options);
    Application->DecorateWindow(*window_);
    FetchSurface();
}

void TCustomForm::FetchSurface() {
    // The surface held so far is the port's to free once the window has another size. If
    // the new one cannot be had (its memory, say), the form has none: nothing paints or
    // presents until a later resize brings one, and the failure goes on to the caller's
    // error path.
    surface_ = {};
    dirty_.Take({});
    dirty_.SetBlack({});
    surface_ = window_->Surface();
    dirty_.SetBlack(surface_.Blank ? TRect{0, 0, surface_.Width, surface_.Height} : TRect{});
}

bool TCustomForm::GetSurface(platform::PixelBuffer& surface, TDirtyRects*& dirty) {
    if (!window_ || !surface_.Pixels)
        return false;
    surface = surface_;
    dirty = &dirty_;
    return true;
}

void TCustomForm::SetTitle(const AnsiString& title) {
    if (window_)
        window_->SetTitle(Cp950ToUtf8(title));
}

void TCustomForm::Show() {
    CreateHandle();
    SetVisible(true);
    if (window_)
        window_->Show();
    if (windowState_ == wsMaximized)
        SetBounds(0, 0, Screen->Width, Screen->Height);
    Invalidate();
    if (!activated_) {
        // A window is activated when it is first shown and takes the focus; without a
        // window manager no focus event ever comes, so this does not wait for one.
        activated_ = true;
        if (OnActivate)
            OnActivate(this);
    }
}

void TCustomForm::Hide() {
    SetVisible(false);
    if (window_)
        window_->Hide();
}

void TCustomForm::Close() {
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    if (Application && Application->MainForm == this)
        Application->Terminate();
    else
        Hide();
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
    bool resized = width != Width || height != Height;
    TWinControl::SetBounds(left, top, width, height);
    if (resized && !IsLoading() && OnResize)
        OnResize(this);
}

void TCustomForm::HandleEvent(const platform::Event& event) {
    using platform::EventType;
    switch (event.Type) {
        case EventType::MouseMove: {
            TControl* target = capture_ ? capture_ : ControlAtPos(event.X, event.Y);
            UpdateCursor(target);
            TPoint origin = target->ClientOrigin();
            target->MouseMove(event.Shift, event.X - origin.X, event.Y - origin.Y);
            break;
        }
        case EventType::MouseDown: {
            TControl* target = ControlAtPos(event.X, event.Y);
            capture_ = target;
            TPoint origin = target->ClientOrigin();
            target->MouseDown(static_cast<TMouseButton>(event.MouseButton), event.Shift,
                              event.X - origin.X, event.Y - origin.Y);
            break;
        }
        case EventType::MouseUp: {
            TControl* target = capture_ ? capture_ : ControlAtPos(event.X, event.Y);
            capture_ = nullptr;
            TPoint origin = target->ClientOrigin();
            target->MouseUp(static_cast<TMouseButton>(event.MouseButton), event.Shift,
                            event.X - origin.X, event.Y - origin.Y);
            break;
        }
        case EventType::CloseRequest:
            Close();
            break;
        case EventType::Exposed:
            // What the screen showed is gone, black included: all of it goes out again,
            // whatever the repaint finds unchanged.
            dirty_.AddUnchanged({0, 0, surface_.Width, surface_.Height});
            InvalidateWithChildren();
            break;
        case EventType::Resized:
            FetchSurface();
            SetBounds(Left, Top, surface_.Width, surface_.Height);
            // A new surface holds nothing of the old one, the child windows' pixels included.
            InvalidateWithChildren();
            break;
        default:
            break;  // no keyboard handling: keys do nothing
    }
}

void TCustomForm::InvalidateWithChildren() {
    Invalidate();
    for (int i = 0; i < ControlCount(); ++i)
        if (TWinControl* window = Controls(i)->AsWinControl())
            window->Invalidate();
}

void TCustomForm::UpdateCursor(TControl* target) {
    // A windowless control shows its own cursor if it has one, else its window's; a window
    // without a cursor of its own shows the arrow.
    TCursor cursor = target->Cursor;
    if (cursor == crDefault && !target->AsWinControl())
        cursor = target->GetParent()->Cursor;
    platform::Cursor shape = cursor == crCross ? platform::Cursor::Cross : platform::Cursor::Arrow;
    if (shape != shownCursor_ && window_) {
        window_->SetCursor(shape);
        shownCursor_ = shape;
    }
}

void TCustomForm::Present() {
    if (!window_ || !surface_.Pixels || dirty_.IsEmpty())
        return;
    const std::vector<TRect>& rects = dirty_.Take({0, 0, surface_.Width, surface_.Height});
    if (!rects.empty())
        window_->Present(rects);
}

const TTypeInfo& TCustomForm::StaticTypeInfo() {
    static constexpr TPropInfo properties[] = {
        {"BorderStyle", tkEnumeration, Field<&TCustomForm::borderStyle_>, TFormBorderStyleIdents},
        {"WindowState", tkEnumeration, Field<&TCustomForm::windowState_>, TWindowStateIdents},
        {"ClientWidth", tkInteger, Setter<&TCustomForm::SetClientWidth>},
        {"ClientHeight", tkInteger, Setter<&TCustomForm::SetClientHeight>},
        {"OldCreateOrder", tkBoolean, Ignored},
        // Design-time metrics. The window font measures what the design measured (13 px
        // for a height of -11), so positions and sizes are used as stored.
        {"PixelsPerInch", tkInteger, Ignored},
        {"TextHeight", tkInteger, Ignored},
        {"OnActivate", tkMethod, Field<&TCustomForm::OnActivate>},
        {"OnResize", tkMethod, Field<&TCustomForm::OnResize>},
        {"OnClose", tkMethod, Field<&TCustomForm::OnClose>},
    };
    static constexpr TTypeInfo type(properties, &TWinControl::StaticTypeInfo);
    return type;
}
