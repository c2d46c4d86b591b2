// A top-level window of the Win32 port. Its surface is a top-down 32-bit DIB section, whose
// pixels are laid out as ours (0x00RRGGBB, rows from the top) so the class library draws
// straight into it; Present copies the changed rectangles to the window with BitBlt. A
// full-screen window owns a plain black cover on each monitor but its own, shown and hidden
// with it; the library never sees them. A preview's window is instead a child of the
// settings dialog's window, over the area HostedArea gives of the host's client area; it
// looks at the host now and then, as Windows tells a child nothing of its parent's size, nor
// of its going when the parent's process dies, and asks the program to end when the host is
// gone. Every call belongs to the UI thread. A window that outlives its platform becomes an
// empty shell.
#pragma once

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include <vector>

#include "Platform.h"
#include "Win32Covers.h"

namespace platform {

class Win32Window;

// What a window needs of the platform that made it. The platform detaches its windows
// (Detach) before it goes, so a window never calls one that is gone.
class Win32WindowOwner {
public:
    // One event for the library, in the order the messages came.
    virtual void Queue(const Event& event) = 0;
    // The window is going: it and its queued events are forgotten.
    virtual void Forget(Win32Window* window) = 0;

protected:
    ~Win32WindowOwner() = default;
};

// The classes the platform registered, and the module they belong to. The window class's
// procedure is Win32Window::Procedure, the cover class's win32::Covers::Procedure.
struct Win32Classes {
    HINSTANCE Instance = nullptr;
    ATOM Window = 0;
    ATOM Cover = 0;
};

class Win32Window : public Window {
public:
    // Creates the window; throws platform::Error with the system's text when Windows refuses.
    Win32Window(Win32WindowOwner* owner, const Win32Classes& classes, const WindowOptions& options);
    // A preview's window: a child of `host`. Throws as the other constructor does.
    Win32Window(Win32WindowOwner* owner, const Win32Classes& classes, HWND host);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    PixelBuffer Surface() override;
    void Show() override;
    void Hide() override;
    void Present(const std::vector<TRect>& rects) override;
    void SetCursor(Cursor cursor) override;
    void SetTitle(const std::string& utf8) override;
    void SetIcon(const std::vector<uint32_t>& argb, int width, int height) override;

    HWND Handle() const { return window_; }
    // The client size Windows last reported.
    TPoint ClientSize() const { return {width_, height_}; }
    // A timer of the thread's has fired: true when it is this preview's look at its host,
    // which it then takes.
    bool TakeTimer(UINT_PTR timer);
    // The platform is going: the window lets go of everything and becomes an empty shell.
    void Detach();

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Turns a message into events for the owner; false when Windows should handle it.
    bool Translate(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // A preview's messages that differ from a window's of its own; false for the others.
    bool TranslatePreview(UINT message, LRESULT& result);
    // Queues an event for this window, while the platform is there.
    void Queue(Event event);
    // A press on a cover: the user asks the window to close.
    void CoverPressed();
    // After CreateWindowExW: throws platform::Error starting with `failure` when it made no
    // window, else takes the client size and makes the surface for it; a window whose
    // surface cannot be made is destroyed before the error goes on.
    void TakeWindow(const char* failure);
    // A preview's look at its host: gone, the program is asked to end; moved or resized, the
    // preview goes with it.
    void FollowHost();
    // A preview's host has gone: the program is asked to end, once.
    void HostGone();
    // Makes the DIB section for the current client size.
    void MakeSurface();
    void FreeSurface();
    // The client area now has this size; true when it differs from the surface's.
    bool NoteSize(int width, int height);
    // A full-screen window goes to the main monitor as it is now, its covers to the others.
    void FollowMonitors();

    Win32WindowOwner* owner_;
    HWND window_ = nullptr;
    win32::Covers covers_;
    HDC memoryDc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* pixels_ = nullptr;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    int width_ = 0;  // the client size Windows last reported
    int height_ = 0;
    bool fullScreen_;
    bool preview_ = false;
    HWND host_ = nullptr;     // a preview's parent
    TRect place_;             // a preview's place in it
    bool hostGone_ = false;   // the end has been asked for
    UINT_PTR hostTimer_ = 0;  // a preview's looks at its host
    bool firstSurface_ = true;
    bool stale_ = false;  // resized: nothing is presented until the new surface is fetched
    HCURSOR cursor_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
};

}  // namespace platform
