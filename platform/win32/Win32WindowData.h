// The object a window's messages are for: the one its creation was given, kept with the
// window from its first message on; null once the object has let the window go
// (LetWindowGo). Private to the Win32 port.
#pragma once

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

namespace platform::win32 {

template <typename Object>
Object* ObjectOf(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Object*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Destroys a window whose procedure must no longer reach its object while it goes.
inline void LetWindowGo(HWND hwnd) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
}

}  // namespace platform::win32
