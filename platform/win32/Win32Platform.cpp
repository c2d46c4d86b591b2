#include "Win32Platform.h"

#include <shellapi.h>

#include <algorithm>

#include "EventWait.h"
#include "Win32Covers.h"
#include "Win32Monitors.h"
#include "Win32Text.h"

namespace platform {

namespace {

// The window a preview is to be drawn into, or null when the command names none there is.
HWND PreviewHost(const SaverCommand& command) {
    HWND host = reinterpret_cast<HWND>(static_cast<uintptr_t>(command.Window));
    return command.Window != 0 && IsWindow(host) ? host : nullptr;
}

std::string NoHostText(const SaverCommand& command) {
    if (command.WindowText.empty())
        return "a preview was asked for without a window to draw it into";
    if (command.Window == 0)
        return "\"" + command.WindowText + "\" names no window to draw the preview into";
    return "there is no window " + command.WindowText + " to draw the preview into";
}

// The executable's description: entry 1 of its string table, in whichever language it has.
std::wstring Description(HINSTANCE instance) {
    const wchar_t* text = nullptr;
    // Length 0 asks for a pointer to the text in the resource itself, which is not
    // terminated.
    const int length = LoadStringW(instance, 1, reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

}  // namespace

SaverCommand Win32Platform::ThisCommand() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> texts;
    for (int i = 1; arguments && i < count; ++i)
        texts.push_back(WideToUtf8(arguments[i], std::wcslen(arguments[i])));
    if (arguments)
        LocalFree(arguments);
    return ReadSaverCommand(texts);
}

void Win32Platform::ShowNoSettings(const SaverCommand& command, const std::string& caption) {
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(command.Window));
    // A box whose owner does not exist would not come up at all.
    if (command.Window == 0 || !IsWindow(owner))
        owner = nullptr;
    std::wstring text = Description(GetModuleHandleW(nullptr));
    if (!text.empty())
        text += L"\n";
    text += Utf8ToWide(NoSettingsText);
    MessageBoxW(owner, text.c_str(), Utf8ToWide(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

std::string Win32Platform::ErrorText(DWORD code) {
    // English where the system has it, as the rest of the error box is; else the system's
    // own choice of language.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t* text = nullptr;
    DWORD length =
        FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                       reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 && GetLastError() == ERROR_RESOURCE_LANG_NOT_FOUND)
        length = FormatMessageW(flags, nullptr, code, LANG_NEUTRAL,
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8 = length > 0 && text ? WideToUtf8(text, length) : std::string();
    if (text)
        LocalFree(text);
    // The system's texts end in a line break, which the error box would show as a blank line.
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
        utf8.pop_back();
    if (utf8.empty())
        utf8 = "error " + std::to_string(code);
    return utf8;
}

Win32Platform::Win32Platform(const Options& options)
    : className_(Utf8ToWide(options.WindowClass)), coverClassName_(className_ + L"Cover") {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    classes_.Instance = instance;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // No CS_DBLCLKS: a double click arrives as two presses, as the library expects.
    windowClass.lpfnWndProc = Win32Window::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = nullptr;  // WM_SETCURSOR sets the window's own
    // Black where nothing has been presented yet, as the surface's first contents promise.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className_.c_str();
    // The executable's own icon, for the task switcher before the program sets one.
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    classes_.Window = RegisterClassExW(&windowClass);
    if (!classes_.Window)
        throw Error("cannot register the window class: " + ErrorText(GetLastError()));
    // A cover shows nothing but its class's black, from the moment it is shown.
    WNDCLASSEXW coverClass{};
    coverClass.cbSize = sizeof coverClass;
    coverClass.lpfnWndProc = win32::Covers::Procedure;
    coverClass.hInstance = instance;
    coverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    coverClass.lpszClassName = coverClassName_.c_str();
    classes_.Cover = RegisterClassExW(&coverClass);
    if (!classes_.Cover) {
        const DWORD code = GetLastError();
        UnregisterClassW(className_.c_str(), classes_.Instance);
        throw Error("cannot register the window class: " + ErrorText(code));
    }
    wakeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wakeEvent_) {
        const DWORD code = GetLastError();
        UnregisterClassW(coverClassName_.c_str(), classes_.Instance);
        UnregisterClassW(className_.c_str(), classes_.Instance);
        throw Error("cannot create an event: " + ErrorText(code));
    }
    if (options.Command.Kind == SaverCommand::Mode::Preview) {
        host_ = PreviewHost(options.Command);
        if (!host_) {
            CloseHandle(wakeEvent_);
            UnregisterClassW(coverClassName_.c_str(), classes_.Instance);
            UnregisterClassW(className_.c_str(), classes_.Instance);
            throw Error(NoHostText(options.Command));
        }
    }
}

Win32Platform::~Win32Platform() {
    for (Win32Window* window : std::vector<Win32Window*>(windows_))
        window->Detach();
    CloseHandle(wakeEvent_);
    UnregisterClassW(coverClassName_.c_str(), classes_.Instance);
    UnregisterClassW(className_.c_str(), classes_.Instance);
}

TPoint Win32Platform::ScreenSize() {
    // A preview's screen is the part of the host's window it draws on.
    if (preview_)
        return preview_->ClientSize();
    if (host_) {
        const TRect area = win32::PreviewArea(host_);
        return {area.Width(), area.Height()};
    }
    const TRect monitor = win32::PrimaryMonitor();
    return {monitor.Width(), monitor.Height()};
}

std::unique_ptr<Window> Win32Platform::CreateWindow(const WindowOptions& options) {
    if (options.FullScreen && host_ && !preview_) {
        std::unique_ptr<Win32Window> window(new Win32Window(this, classes_, host_));
        windows_.push_back(window.get());
        preview_ = window.get();
        return window;
    }
    std::unique_ptr<Win32Window> window(new Win32Window(this, classes_, options));
    windows_.push_back(window.get());
    return window;
}

void Win32Platform::Forget(Win32Window* window) {
    if (preview_ == window) {
        preview_ = nullptr;
        host_ = nullptr;  // handed back: the host's window is not ours to draw into again
    }
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    // Events for a window that is gone must not reach the library.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [&](const Event& e) { return e.Target == window; }),
                 queue_.end());
}

bool Win32Platform::WaitEvent(Event& event, int timeoutMs) {
    return WaitForEvent(
        event, timeoutMs, [this] { return NowMs(); },
        [this] { return wakePending_.exchange(false); },
        [this](Event& pending) { return TakePending(pending); }, [this](int ms) { Block(ms); });
}

bool Win32Platform::TakePending(Event& event) {
    // The window procedure queues what the messages mean; one event at a time is enough.
    MSG message;
    while (queue_.empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            event = Event{};
            event.Type = EventType::Quit;
            return true;
        }
        // A preview's look at its host comes on the thread's own timer, for no window.
        if (message.message == WM_TIMER && !message.hwnd && preview_ &&
            preview_->TakeTimer(message.wParam))
            continue;
        DispatchMessageW(&message);
    }
    if (queue_.empty())
        return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
}

void Win32Platform::Block(int timeoutMs) {
    // Wake sets the event after its flag, so a wake-up that came while the messages were
    // dispatched ends this at once.
    const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    MsgWaitForMultipleObjectsEx(1, &wakeEvent_, limit, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Platform::Wake() {
    wakePending_.store(true);
    SetEvent(wakeEvent_);
}

uint64_t Win32Platform::NowMs() {
    return GetTickCount64();
}

}  // namespace platform
