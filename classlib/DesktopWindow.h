// A window of the desktop as the class library holds it. Every call the library makes into the
// port's window goes through here, so a failure of the desktop arrives as EOSError with the
// desktop's own text wherever it happens (a form, the error box), never as an exception the
// error box has no text for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform.h"

class TDesktopWindow {
public:
    // Opens the window; EOSError when the desktop refuses it.
    TDesktopWindow(platform::Platform& desktop, const platform::WindowOptions& options);
    TDesktopWindow(const TDesktopWindow&) = delete;
    TDesktopWindow& operator=(const TDesktopWindow&) = delete;

    // The port's window, as the desktop's events name it.
    platform::Window* Port() const { return window_.get(); }

    platform::PixelBuffer Surface();
    void Show();
    void Hide();
    void Present(const std::vector<TRect>& rects);
    void SetCursor(platform::Cursor cursor);
    void SetTitle(const std::string& utf8);
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height);

private:
    std::unique_ptr<platform::Window> window_;
};
