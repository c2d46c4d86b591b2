#include "Win32Covers.h"

#include <optional>
#include <utility>

#include "Win32WindowData.h"

namespace platform::win32 {

namespace {

void ShowCover(HWND cover) {
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    // Painted black now, not when the messages come to its turn: the black is on its monitor
    // no later than the window's first pixels are on theirs.
    UpdateWindow(cover);
}

}  // namespace

Covers::Covers(HINSTANCE instance, ATOM coverClass, std::function<void()> pressed)
    : instance_(instance),
      coverClass_(coverClass),
      pressed_(std::move(pressed)),
      cursor_(LoadCursorW(nullptr, IDC_ARROW)) {}

void Covers::Place(HWND window, const std::vector<TRect>& places) {
    // Above other windows as the full-screen window is.
    const DWORD exStyle =
        WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW |
        (static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)) & WS_EX_TOPMOST);
    const bool shown = IsWindowVisible(window);
    set_.Reconcile(
        places,
        [&](const TRect& place) -> std::optional<HWND> {
            HWND cover = CreateWindowExW(exStyle, reinterpret_cast<LPCWSTR>(coverClass_), L"",
                                         WS_POPUP, place.Left, place.Top, place.Width(),
                                         place.Height(), window, nullptr, instance_, this);
            if (!cover)
                return std::nullopt;
            if (shown)
                ShowCover(cover);
            return cover;
        },
        [](HWND cover, const TRect& place) {
            SetWindowPos(cover, nullptr, place.Left, place.Top, place.Width(), place.Height(),
                         SWP_NOACTIVATE | SWP_NOZORDER);
        },
        [](HWND cover) { LetWindowGo(cover); });
}

void Covers::Show() {
    set_.ForEach(ShowCover);
}

void Covers::Hide() {
    set_.ForEach([](HWND cover) { ShowWindow(cover, SW_HIDE); });
}

void Covers::Clear() {
    set_.Clear([](HWND cover) { LetWindowGo(cover); });
}

LRESULT CALLBACK Covers::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Covers* covers = ObjectOf<Covers>(hwnd, message, lParam);
    switch (message) {
        case WM_MOUSEACTIVATE:
            // The keys stay with the full-screen window.
            return MA_NOACTIVATE;
        case WM_SETCURSOR:
            if (covers && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(covers->cursor_);
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            // The library never sees a cover: a press on one is the user asking the
            // full-screen window to go.
            if (covers && covers->pressed_)
                covers->pressed_();
            return message == WM_XBUTTONDOWN ? TRUE : 0;
        case WM_CLOSE:
            // Only the full-screen window's end takes its covers away.
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace platform::win32
