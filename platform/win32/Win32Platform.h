// The Win32 port of the windowing layer: top-level windows whose surface is a DIB section,
// presented with BitBlt. The wait takes the thread's messages, Wake's event and the caller's
// deadline together (MsgWaitForMultipleObjects); each window's procedure (Win32Window, its
// input read by Win32Input) turns a message into one of our events and queues it here, since
// Windows delivers some messages (WM_SIZE, WM_CLOSE) by calling the procedure from inside
// other calls. The screen is the primary monitor. A full-screen window lies on the main
// monitor and darkens every other one with a cover of its own (MonitorLayout, Win32Covers),
// and follows the monitors when the display changes.
//
// Started by the screen-saver settings to show a preview ("/p HWND"), the full-screen window
// is instead a child of the window named, laid over its client area as a hosted window is on
// X11 (HostedArea), and that area is the screen: no cover, no task-bar button, never
// activated, and its input stays with the settings dialog, which owns the preview. The
// child follows the host's size, and when the host's window goes the program is asked to end.
#pragma once

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Platform.h"
#include "Win32Command.h"
#include "Win32Window.h"

namespace platform {

class Win32Platform : public Platform, private Win32WindowOwner {
public:
    struct Options {
        // The name the program's windows are registered under, which other programs find
        // them by. The covers of a full-screen window are registered under this
        // name followed by "Cover".
        std::string WindowClass = "PlatformWindow";
        // How Windows started the program: a preview draws into the window it names.
        SaverCommand Command;
    };

    // Registers the window class. Throws platform::Error with the system's text on failure,
    // and naming the window when a preview's names none.
    Win32Platform() : Win32Platform(Options{}) {}
    explicit Win32Platform(const Options& options);
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    TPoint ScreenSize() override;
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
    bool WaitEvent(Event& event, int timeoutMs) override;
    void Wake() override;
    uint64_t NowMs() override;

    // The system's text for an error code of GetLastError, in UTF-8.
    static std::string ErrorText(DWORD code);
    // What Windows asked of this process on its command line.
    static SaverCommand ThisCommand();
    // The Settings button's answer for a saver that has none: the system's message box,
    // owned by the command's window when it names one, captioned `caption`, with the
    // executable's description (string-table entry 1, which the settings list it under) and
    // the line NoSettingsText. Returns when the user has closed it.
    static void ShowNoSettings(const SaverCommand& command, const std::string& caption);
    static constexpr const char* NoSettingsText = "This screen saver has no settings.";

private:
    void Queue(const Event& event) override { queue_.push_back(event); }
    void Forget(Win32Window* window) override;
    // The steps of the wait: one event the messages have for the caller, without blocking;
    // a sleep until a message or a wake-up comes, or timeoutMs (< 0: no limit) pass.
    bool TakePending(Event& event);
    void Block(int timeoutMs);

    std::wstring className_;
    std::wstring coverClassName_;
    Win32Classes classes_;
    HANDLE wakeEvent_ = nullptr;
    HWND host_ = nullptr;             // a preview's window, until its child is gone
    Win32Window* preview_ = nullptr;  // the child drawn into
    std::atomic<bool> wakePending_{false};
    std::deque<Event> queue_;
    std::vector<Win32Window*> windows_;
};

}  // namespace platform
