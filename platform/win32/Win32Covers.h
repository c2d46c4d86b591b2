// The covers of a full-screen window of the Win32 port: a plain black window on each monitor
// but the window's own, owned by the window so Windows keeps them together, above other
// windows when it is, never activated, with no button in the task bar. They follow the
// monitors as CoverSet does, are shown and hidden with the window, show its cursor, and a
// press of any button on one is the user asking the window to go. Private to the Win32
// port; the UI thread's.
#pragma once

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include <functional>
#include <vector>

#include "CoverSet.h"
#include "Geometry.h"

namespace platform::win32 {

class Covers {
public:
    // `coverClass` is registered with Procedure; `pressed` is called for a press on a cover.
    Covers(HINSTANCE instance, ATOM coverClass, std::function<void()> pressed);
    ~Covers() { Clear(); }
    Covers(const Covers&) = delete;
    Covers& operator=(const Covers&) = delete;

    // One cover for each of `places`, owned by `window`; a new one is shown at once when the
    // window is. A cover Windows refuses is left out: the program still runs, and that
    // monitor shows the desktop.
    void Place(HWND window, const std::vector<TRect>& places);
    // Shown black at once, so the other monitors are dark before the window appears.
    void Show();
    void Hide();
    void Clear();
    bool Has(HWND hwnd) const { return set_.Contains(hwnd); }
    void SetCursor(HCURSOR cursor) { cursor_ = cursor; }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HINSTANCE instance_;
    ATOM coverClass_;
    std::function<void()> pressed_;
    HCURSOR cursor_;
    CoverSet<HWND> set_;
};

}  // namespace platform::win32
