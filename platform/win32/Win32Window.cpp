#include "Win32Window.h"

#include <algorithm>
#include <utility>

#include "MonitorLayout.h"
#include "Win32Platform.h"
#include "Win32Text.h"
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

void ShowCover(HWND cover) {
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    // Painted black now, not when the messages come to its turn: the black is on its monitor
    // no later than the window's first pixels are on theirs.
    UpdateWindow(cover);
}

void DestroyCover(HWND cover) {
    // Its procedure must not reach the window it belonged to while it goes.
    SetWindowLongPtrW(cover, GWLP_USERDATA, 0);
    DestroyWindow(cover);
}

}  // namespace

Win32Window::Win32Window(Win32Platform* platform, const WindowOptions& options)
    : platform_(platform), fullScreen_(options.FullScreen), cursor_(platform->arrowCursor_) {
    DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    // A full-screen window and its error box stay above every other window.
    DWORD exStyle = options.FullScreen || options.Dialog ? WS_EX_TOPMOST : 0;
    if (options.Dialog)
        style |= WS_CAPTION | WS_SYSMENU;
    else if (!options.FullScreen && !options.Borderless)
        style = WS_OVERLAPPEDWINDOW;
    const MonitorLayout layout = options.FullScreen
                                     ? Win32Platform::Monitors()
                                     : MonitorLayout{Win32Platform::PrimaryMonitor(), {}};
    const RECT place = Placement(options, layout.Main, style, exStyle);
    const std::wstring title = Utf8ToWide(options.Title);
    window_ =
        CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(platform->windowClass_), title.c_str(),
                        style, place.left, place.top, place.right - place.left,
                        place.bottom - place.top, nullptr, nullptr, platform->instance_, this);
    TakeWindow("cannot create a window: ");
    PlaceCovers(layout.Covers);
}

Win32Window::Win32Window(Win32Platform* platform, HWND host)
    : platform_(platform),
      fullScreen_(false),
      preview_(true),
      host_(host),
      place_(PreviewArea(host)),
      cursor_(platform->arrowCursor_) {
    // Disabled, so that Windows hands the presses on it to the dialog below, as it does for
    // the dialog's own preview picture; never activated, it takes no keys either.
    window_ =
        CreateWindowExW(WS_EX_NOPARENTNOTIFY, reinterpret_cast<LPCWSTR>(platform->windowClass_),
                        L"", WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS, place_.Left, place_.Top,
                        place_.Width(), place_.Height(), host, nullptr, platform->instance_, this);
    TakeWindow("cannot create a window in the preview's: ");
    // The thread's timer, not the window's: a host whose process dies takes the child, and a
    // timer of the child's with it, away without a word.
    hostTimer_ = SetTimer(nullptr, 0, HostCheckMs, nullptr);
}

void Win32Window::TakeWindow(const char* failure) {
    if (!window_) {
        const DWORD code = GetLastError();
        platform_ = nullptr;
        throw Error(failure + Win32Platform::ErrorText(code));
    }
    RECT client;
    GetClientRect(window_, &client);
    width_ = client.right - client.left;
    height_ = client.bottom - client.top;
    MakeSurface();
}

TRect Win32Window::PreviewArea(HWND host) {
    RECT client{};
    GetClientRect(host, &client);
    POINT corner{0, 0};
    ClientToScreen(host, &corner);
    return HostedArea(Bounds(corner.x, corner.y, client.right, client.bottom),
                      Win32Platform::PrimaryMonitor());
}

void Win32Window::FollowHost() {
    if (!platform_ || hostGone_)
        return;
    if (!IsWindow(host_) || !IsWindow(window_)) {
        HostGone();
        return;
    }
    const TRect place = PreviewArea(host_);
    if (place == place_)
        return;
    place_ = place;
    // WM_SIZE follows, and with it the new surface.
    SetWindowPos(window_, nullptr, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_NOACTIVATE | SWP_NOZORDER);
}

void Win32Window::HostGone() {
    if (!platform_ || hostGone_)
        return;
    hostGone_ = true;
    Event event;
    event.Type = EventType::Quit;
    platform_->Queue(event);
}

Win32Window::~Win32Window() {
    if (platform_)
        platform_->Unregister(this);
    Detach();
}

void Win32Window::Detach() {
    if (hostTimer_)
        KillTimer(nullptr, hostTimer_);
    hostTimer_ = 0;
    FreeSurface();
    DestroyCovers();
    if (window_) {
        // The procedure must not reach a window object that is going.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (bigIcon_)
        DestroyIcon(bigIcon_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
    bigIcon_ = smallIcon_ = nullptr;
    window_ = nullptr;
    platform_ = nullptr;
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
    const MonitorLayout layout = Win32Platform::Monitors();
    SetWindowPos(window_, HWND_TOPMOST, layout.Main.Left, layout.Main.Top, layout.Main.Width(),
                 layout.Main.Height(), SWP_NOACTIVATE);
    PlaceCovers(layout.Covers);
}

void Win32Window::PlaceCovers(const std::vector<TRect>& places) {
    while (covers_.size() > places.size()) {
        DestroyCover(covers_.back());
        covers_.pop_back();
    }
    for (size_t i = 0; i < covers_.size(); ++i) {
        const TRect& place = places[i];
        SetWindowPos(covers_[i], nullptr, place.Left, place.Top, place.Width(), place.Height(),
                     SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // Above other windows as the full-screen window is; never activated, and no button in
    // the task bar.
    const DWORD exStyle =
        WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW |
        (static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)) & WS_EX_TOPMOST);
    const bool shown = IsWindowVisible(window_);
    for (size_t i = covers_.size(); i < places.size(); ++i) {
        const TRect& place = places[i];
        // Owned by the full-screen window, so Windows keeps them together. A cover Windows
        // refuses is left out: the program still runs, and that monitor shows the desktop.
        HWND cover = CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(platform_->coverClass_),
                                     L"", WS_POPUP, place.Left, place.Top, place.Width(),
                                     place.Height(), window_, nullptr, platform_->instance_, this);
        if (!cover)
            continue;
        covers_.push_back(cover);
        if (shown)
            ShowCover(cover);
    }
}

void Win32Window::DestroyCovers() {
    for (HWND cover : covers_)
        DestroyCover(cover);
    covers_.clear();
}

PixelBuffer Win32Window::Surface() {
    if (!platform_)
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
    if (!platform_)
        return;
    // The dialog keeps the foreground and its focus.
    if (preview_) {
        ShowWindow(window_, SW_SHOWNA);
        return;
    }
    // The other monitors are dark before the window itself appears.
    for (HWND cover : covers_)
        ShowCover(cover);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
}

void Win32Window::Hide() {
    if (!platform_)
        return;
    ShowWindow(window_, SW_HIDE);
    for (HWND cover : covers_)
        ShowWindow(cover, SW_HIDE);
}

void Win32Window::Present(const std::vector<TRect>& rects) {
    // Without a window GetDC would give the whole screen.
    if (!platform_ || !window_ || !pixels_ || stale_)
        return;
    const TRect area{0, 0, surfaceWidth_, surfaceHeight_};
    HDC dc = GetDC(window_);
    if (!dc)
        return;
    for (const TRect& rect : rects) {
        const TRect cut = rect.Intersect(area);
        if (!cut.IsEmpty())
            BitBlt(dc, cut.Left, cut.Top, cut.Width(), cut.Height(), memoryDc_, cut.Left, cut.Top,
                   SRCCOPY);
    }
    ReleaseDC(window_, dc);
    // The library draws into these pixels next; the copies must have read them by then.
    GdiFlush();
}

void Win32Window::SetCursor(Cursor cursor) {
    if (!platform_)
        return;
    cursor_ = platform_->CursorFor(cursor);
    POINT pointer;
    if (!GetCursorPos(&pointer))
        return;
    HWND under = WindowFromPoint(pointer);
    if (under == window_ || std::find(covers_.begin(), covers_.end(), under) != covers_.end())
        ::SetCursor(cursor_);
}

void Win32Window::SetTitle(const std::string& utf8) {
    if (!window_)
        return;
    SetWindowTextW(window_, Utf8ToWide(utf8).c_str());
}

void Win32Window::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    // A child window shows no icon.
    if (!platform_ || preview_ || width <= 0 || height <= 0 ||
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

}  // namespace platform
