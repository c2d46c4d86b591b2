/*
 * Passes each call straight to the port's window, inside DesktopCall, which turns only
 * platform::Error into EOSError; other exceptions pass through unchanged.
 */
#include "DesktopWindow.h"

#include "DesktopCall.h"

// Opened in the initializer: if DesktopCall throws here, no TDesktopWindow ever exists and its
// destructor does not run.
TDesktopWindow::TDesktopWindow(platform::Platform& desktop, const platform::WindowOptions& options)
    : window_(DesktopCall([&] { return desktop.CreateWindow(options); })) {}

// The lambda returns by value, so DesktopCall's decltype(auto) cannot hand out a dangling
// reference.
platform::PixelBuffer TDesktopWindow::Surface() {
    return DesktopCall([this] { return window_->Surface(); });
}

void TDesktopWindow::Show() {
    DesktopCall([this] { window_->Show(); });
}

void TDesktopWindow::Hide() {
    DesktopCall([this] { window_->Hide(); });
}

void TDesktopWindow::Present(const std::vector<TRect>& rects) {
    DesktopCall([&] { window_->Present(rects); });
}

void TDesktopWindow::SetCursor(platform::Cursor cursor) {
    DesktopCall([&] { window_->SetCursor(cursor); });
}

void TDesktopWindow::SetTitle(const std::string& utf8) {
    DesktopCall([&] { window_->SetTitle(utf8); });
}

void TDesktopWindow::SetIcon(const std::vector<uint32_t>& argb, int width, int height) {
    DesktopCall([&] { window_->SetIcon(argb, width, height); });
}
