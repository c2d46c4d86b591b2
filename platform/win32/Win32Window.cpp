#include "Win32Window.h"

#include <algorithm>
#include <utility>

#include "MonitorLayout.h"
#include "SurfaceParts.h"
#include "Win32Input.h"
#include "Win32Monitors.h"
#include "Win32Platform.h"
#include "Win32Text.h"
#include "Win32WindowData.h"
#include "WindowPlacement.h"

namespace platform {

namespace {

// How often a preview looks at its host: a host that goes takes the preview with it within
// this, and a new size is followed as soon.
constexpr UINT HostCheckMs = 200;

// The window's place on the screen, frame included. A full-screen window has no frame: it
// covers the monitor whole.
RECT Placement(const WindowOptions& options, const TRect& monitor, DWORD style, DWORD exStyle) {
    const TRect client = ClientPlacement(options, monitor);
    RECT place{client.Left, client.Top, client.Right, client.Bottom};
    if (!options.FullScreen)
        AdjustWindowRectEx(&place, style, FALSE, exStyle);
    return place;
}

// A 32-bit icon from ARGB pixels: the colors with their alpha, and an all-opaque mask that
// Windows only reads where it cannot use the alpha.
HICON MakeIcon(const std::vector<uint32_t>& argb, int width, int height) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color)
        return nullptr;
    std::copy(argb.begin(), argb.end(), static_cast<uint32_t*>(bits));
    std::vector<uint8_t> maskBits(static_cast<size_t>((width + 15) / 16 * 2) * height, 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(color);
    if (mask)
        DeleteObject(mask);
    return icon;
}

HCURSOR CursorFor(Cursor cursor) {
    // The system's own cursors are shared: loaded once, never destroyed.
    static const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    static const HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    return cursor == Cursor::Cross ? cross : arrow;
}

}  // namespace

Win32Window::Win32Window(Win32WindowOwner* owner, const Win32Classes& classes,
                         const WindowOptions& options)
    : owner_(owner),
      covers_(classes.Instance, classes.Cover, [this] { CoverPressed(); }),
      fullScreen_(options.FullScreen),
      cursor_(CursorFor(Cursor::Arrow)) {
    DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    // A full-screen window and its error box stay above every other window.
    DWORD exStyle = options.FullScreen || options.Dialog ? WS_EX_TOPMOST : 0;
    if (options.Dialog)
        style |= WS_CAPTION | WS_SYSMENU;
    else if (!options.FullScreen && !options.Borderless)
        style = WS_OVERLAPPEDWINDOW;
    const MonitorLayout layout =
        options.FullScreen ? win32::Monitors() : MonitorLayout{win32::PrimaryMonitor(), {}};
    const RECT place = Placement(options, layout.Main, style, exStyle);
    const std::wstring title = Utf8ToWide(options.Title);
    window_ = CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(classes.Window), title.c_str(),
                              style, place.left, place.top, place.right - place.left,
                              place.bottom - place.top, nullptr, nullptr, classes.Instance, this);
    TakeWindow("cannot create a window: ");
    covers_.Place(window_, layout.Covers);
}

Win32Window::Win32Window(Win32WindowOwner* owner, const Win32Classes& classes, HWND host)
    : owner_(owner),
      covers_(classes.Instance, classes.Cover, nullptr),
      fullScreen_(false),
      preview_(true),
      host_(host),
      place_(win32::PreviewArea(host)),
      cursor_(CursorFor(Cursor::Arrow)) {
    // Disabled, so that Windows hands the presses on it to the dialog below, as it does for
    // the dialog's own preview picture; never activated, it takes no keys either.
    window_ =
        CreateWindowExW(WS_EX_NOPARENTNOTIFY, reinterpret_cast<LPCWSTR>(classes.Window), L"",
                        WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS, place_.Left, place_.Top,
                        place_.Width(), place_.Height(), host, nullptr, classes.Instance, this);
    TakeWindow("cannot create a window in the preview's: ");
    // The thread's timer, not the window's: a host whose process dies takes the child, and a
    // timer of the child's with it, away without a word.
    hostTimer_ = SetTimer(nullptr, 0, HostCheckMs, nullptr);
}

void Win32Window::TakeWindow(const char* failure) {
    if (!window_) {
        const DWORD code = GetLastError();
        owner_ = nullptr;
        throw Error(failure + Win32Platform::ErrorText(code));
    }
    RECT client;
    GetClientRect(window_, &client);
    width_ = client.right - client.left;
    height_ = client.bottom - client.top;
    try {
        MakeSurface();
    } catch (...) {
        // No object is left for the window's messages to reach once this has thrown.
        win32::LetWindowGo(window_);
        window_ = nullptr;
        owner_ = nullptr;
        throw;
    }
}

bool Win32Window::TakeTimer(UINT_PTR timer) {
    if (!hostTimer_ || timer != hostTimer_)
        return false;
    FollowHost();
    return true;
}

void Win32Window::FollowHost() {
    if (!owner_ || hostGone_)
        return;
    if (!IsWindow(host_) || !IsWindow(window_)) {
        HostGone();
        return;
    }
    const TRect place = win32::PreviewArea(host_);
    if (place == place_)
        return;
    place_ = place;
    // WM_SIZE follows, and with it the new surface.
    SetWindowPos(window_, nullptr, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_NOACTIVATE | SWP_NOZORDER);
}

void Win32Window::HostGone() {
    if (!owner_ || hostGone_)
        return;
    hostGone_ = true;
    Event event;
    event.Type = EventType::Quit;
    owner_->Queue(event);
}

void Win32Window::CoverPressed() {
    Event event;
    event.Type = EventType::CloseRequest;
    Queue(event);
}

void Win32Window::Queue(Event event) {
    if (!owner_)
        return;
    event.Target = this;
    owner_->Queue(event);
}

Win32Window::~Win32Window() {
    if (owner_)
        owner_->Forget(this);
    Detach();
}

void Win32Window::Detach() {
    if (hostTimer_)
        KillTimer(nullptr, hostTimer_);
    hostTimer_ = 0;
    FreeSurface();
    covers_.Clear();
    // The procedure must not reach a window object that is going.
    if (window_)
        win32::LetWindowGo(window_);
    if (bigIcon_)
        DestroyIcon(bigIcon_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
    bigIcon_ = smallIcon_ = nullptr;
    window_ = nullptr;
    owner_ = nullptr;
}

void Win32Window::MakeSurface() {
    FreeSurface();
    const int width = std::max(width_, 1);
    const int height = std::max(height_, 1);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top, as ours
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;  // 0x00RRGGBB in each 32-bit word
    HDC screen = GetDC(window_);
    memoryDc_ = CreateCompatibleDC(screen);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(window_, screen);
    if (!memoryDc_ || !bitmap_) {
        const DWORD code = GetLastError();
        FreeSurface();
        throw Error("cannot make a window's pixels: " + Win32Platform::ErrorText(code));
    }
    oldBitmap_ = SelectObject(memoryDc_, bitmap_);
    pixels_ = static_cast<uint32_t*>(bits);
    surfaceWidth_ = width;
    surfaceHeight_ = height;
}

void Win32Window::FreeSurface() {
    if (memoryDc_ && oldBitmap_)
        SelectObject(memoryDc_, oldBitmap_);
    if (bitmap_)
        DeleteObject(bitmap_);
    if (memoryDc_)
        DeleteDC(memoryDc_);
    memoryDc_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = nullptr;
    pixels_ = nullptr;
    surfaceWidth_ = surfaceHeight_ = 0;
}

bool Win32Window::NoteSize(int width, int height) {
    width_ = width;
    height_ = height;
    if (width == surfaceWidth_ && height == surfaceHeight_)
        return false;
    stale_ = true;
    return true;
}

void Win32Window::FollowMonitors() {
    if (!fullScreen_ || !window_)
        return;
    const MonitorLayout layout = win32::Monitors();
    SetWindowPos(window_, HWND_TOPMOST, layout.Main.Left, layout.Main.Top, layout.Main.Width(),
                 layout.Main.Height(), SWP_NOACTIVATE);
    covers_.Place(window_, layout.Covers);
}

PixelBuffer Win32Window::Surface() {
    if (!owner_)
        return {};
    if (!pixels_ || surfaceWidth_ != std::max(width_, 1) || surfaceHeight_ != std::max(height_, 1))
        MakeSurface();
    stale_ = false;
    // GDI may still be reading the pixels for a copy it has queued.
    GdiFlush();
    PixelBuffer buffer;
    buffer.Pixels = pixels_;
    buffer.Width = surfaceWidth_;
    buffer.Height = surfaceHeight_;
    buffer.Pitch = surfaceWidth_;
    // A fresh DIB section is zeroed, on a window whose class paints it black.
    buffer.Blank = std::exchange(firstSurface_, false);
    return buffer;
}

void Win32Window::Show() {
    if (!owner_)
        return;
    // The dialog keeps the foreground and its focus.
    if (preview_) {
        ShowWindow(window_, SW_SHOWNA);
        return;
    }
    // The other monitors are dark before the window itself appears.
    covers_.Show();
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
}

void Win32Window::Hide() {
    if (!owner_)
        return;
    ShowWindow(window_, SW_HIDE);
    covers_.Hide();
}

void Win32Window::Present(const std::vector<TRect>& rects) {
    // Without a window GetDC would give the whole screen.
    if (!owner_ || !window_ || !pixels_ || stale_)
        return;
    const TRect area{0, 0, surfaceWidth_, surfaceHeight_};
    HDC dc = GetDC(window_);
    if (!dc)
        return;
    ForEachPartOn(rects, area, [&](const TRect& part) {
        BitBlt(dc, part.Left, part.Top, part.Width(), part.Height(), memoryDc_, part.Left, part.Top,
               SRCCOPY);
    });
    ReleaseDC(window_, dc);
    // The library draws into these pixels next; the copies must have read them by then.
    GdiFlush();
}

void Win32Window::SetCursor(Cursor cursor) {
    if (!owner_)
        return;
    cursor_ = CursorFor(cursor);
    covers_.SetCursor(cursor_);
    POINT pointer;
    if (!GetCursorPos(&pointer))
        return;
    HWND under = WindowFromPoint(pointer);
    if (under == window_ || covers_.Has(under))
        ::SetCursor(cursor_);
}

void Win32Window::SetTitle(const std::string& utf8) {
    if (!window_)
        return;
    SetWindowTextW(window_, Utf8ToWide(utf8).c_str());
}

void Win32Window::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    // A child window shows no icon.
    if (!owner_ || preview_ || width <= 0 || height <= 0 ||
        argb.size() != static_cast<size_t>(width) * height)
        return;
    HICON icon = MakeIcon(argb, width, height);
    HICON small = MakeIcon(argb, width, height);
    if (!icon || !small) {
        if (icon)
            DestroyIcon(icon);
        if (small)
            DestroyIcon(small);
        return;
    }
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (bigIcon_)
        DestroyIcon(bigIcon_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
    bigIcon_ = icon;
    smallIcon_ = small;
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32Window* window = win32::ObjectOf<Win32Window>(hwnd, message, lParam);
    LRESULT result = 0;
    if (window && window->owner_ && window->Translate(message, wParam, lParam, result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Win32Window::Translate(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (preview_ && TranslatePreview(message, result))
        return true;
    const win32::InputTranslation input = win32::TranslateInput(window_, message, wParam, lParam);
    if (input.Input) {
        if (input.Out)
            Queue(*input.Out);
        result = input.Result;
        return input.Handled;
    }
    Event event;
    switch (message) {
        case WM_CLOSE:
            event.Type = EventType::CloseRequest;
            Queue(event);
            return true;  // the library decides; DefWindowProc would destroy the window
        case WM_QUERYENDSESSION:
            result = TRUE;
            return true;
        case WM_ENDSESSION:
            // The session's end is the whole program's, for no window in particular.
            if (wParam) {
                event.Type = EventType::Quit;
                owner_->Queue(event);
            }
            return true;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window_, &paint);  // validates the update region
            EndPaint(window_, &paint);
            const RECT& r = paint.rcPaint;
            if (r.right > r.left && r.bottom > r.top) {
                event.Type = EventType::Exposed;
                event.X = r.left;
                event.Y = r.top;
                event.Width = r.right - r.left;
                event.Height = r.bottom - r.top;
                Queue(event);
            }
            return true;
        }
        case WM_ERASEBKGND:
            // Only parts never presented are black; the rest is drawn again on Exposed.
            if (!firstSurface_) {
                result = 1;
                return true;
            }
            return false;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED && NoteSize(LOWORD(lParam), HIWORD(lParam))) {
                event.Type = EventType::Resized;
                event.Width = LOWORD(lParam);
                event.Height = HIWORD(lParam);
                Queue(event);
            }
            return true;
        case WM_DISPLAYCHANGE:
            // Windows sends it to every top-level window: each full-screen one arranges itself
            // and its covers on the monitors anew, and the covers leave it to Windows.
            FollowMonitors();
            return false;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(cursor_);
                result = TRUE;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool Win32Window::TranslatePreview(UINT message, LRESULT& result) {
    // The dialog's: the preview only shows.
    if (win32::SwallowPreviewInput(message, result))
        return true;
    switch (message) {
        case WM_DESTROY:
            // Windows destroys a child with its parent: the host's window is going.
            HostGone();
            return true;
        case WM_NCDESTROY:
            window_ = nullptr;
            return false;
        default:
            return false;
    }
}

}  // namespace platform
