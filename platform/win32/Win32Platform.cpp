#include "Win32Platform.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "EventWait.h"
#include "ModifierFlags.h"
#include "Win32Text.h"
#include "Win32Window.h"

namespace platform {

namespace {

// Whether a virtual-key code is one the layer reports: the named keys, letters and digits.
bool IsReportedKey(int key) {
    static const int named[] = {
        Keys::Back,   Keys::Tab,      Keys::Return, Keys::Shift,    Keys::Control, Keys::Menu,
        Keys::Pause,  Keys::Escape,   Keys::Space,  Keys::Prior,    Keys::Next,    Keys::End,
        Keys::Home,   Keys::Left,     Keys::Up,     Keys::Right,    Keys::Down,    Keys::Insert,
        Keys::Delete, Keys::Multiply, Keys::Add,    Keys::Subtract, Keys::Decimal, Keys::Divide};
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return true;
    if ((key >= Keys::NumPad0 && key <= Keys::NumPad0 + 9) || (key >= Keys::F1 && key <= Keys::F24))
        return true;
    return std::find(std::begin(named), std::end(named), key) != std::end(named);
}

bool KeyHeld(unsigned long key) {
    return GetKeyState(static_cast<int>(key)) < 0;
}

constexpr FlagMapping KeyboardFlags[] = {
    {VK_SHIFT, ShiftKey},
    {VK_MENU, AltKey},
    {VK_CONTROL, CtrlKey},
};

// The MK_ flags of a mouse message describe the buttons after the event: a press includes
// its own button, a release no longer does. They have no bit for Alt.
constexpr FlagMapping MouseMessageFlags[] = {
    {MK_SHIFT, ShiftKey},      {MK_CONTROL, CtrlKey},      {MK_LBUTTON, LeftButton},
    {MK_RBUTTON, RightButton}, {MK_MBUTTON, MiddleButton},
};

// The keyboard's modifiers as they stand while the message is handled.
unsigned KeyFlags() {
    return FlagsWhere(KeyboardFlags, KeyHeld);
}

unsigned MouseFlags(WPARAM wParam) {
    const unsigned alt = KeyHeld(VK_MENU) ? unsigned{AltKey} : 0u;
    return FlagsOfBits(static_cast<unsigned long>(wParam), MouseMessageFlags) | alt;
}

// The monitors in the order the system lists them, and which of them it calls primary.
struct MonitorListing {
    std::vector<TRect> Monitors;
    int Primary = -1;
};

BOOL CALLBACK ListMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto listing = reinterpret_cast<MonitorListing*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        listing->Primary = static_cast<int>(listing->Monitors.size());
    const RECT& r = info.rcMonitor;
    listing->Monitors.push_back({r.left, r.top, r.right, r.bottom});
    return TRUE;
}

// The window object a window's messages are for: the one its creation was given, kept with
// the window from its first message on; null once the object has let the window go.
Win32Window* WindowOf(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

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
    : instance_(GetModuleHandleW(nullptr)),
      className_(Utf8ToWide(options.WindowClass)),
      coverClassName_(className_ + L"Cover"),
      arrowCursor_(LoadCursorW(nullptr, IDC_ARROW)),
      crossCursor_(LoadCursorW(nullptr, IDC_CROSS)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // No CS_DBLCLKS: a double click arrives as two presses, as the library expects.
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = nullptr;  // WM_SETCURSOR sets the window's own
    // Black where nothing has been presented yet, as the surface's first contents promise.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className_.c_str();
    // The executable's own icon, for the task switcher before the program sets one.
    windowClass.hIcon = LoadIconW(instance_, L"MAINICON");
    windowClass_ = RegisterClassExW(&windowClass);
    if (!windowClass_)
        throw Error("cannot register the window class: " + ErrorText(GetLastError()));
    // A cover shows nothing but its class's black, from the moment it is shown.
    WNDCLASSEXW coverClass{};
    coverClass.cbSize = sizeof coverClass;
    coverClass.lpfnWndProc = CoverProcedure;
    coverClass.hInstance = instance_;
    coverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    coverClass.lpszClassName = coverClassName_.c_str();
    coverClass_ = RegisterClassExW(&coverClass);
    if (!coverClass_) {
        const DWORD code = GetLastError();
        UnregisterClassW(className_.c_str(), instance_);
        throw Error("cannot register the window class: " + ErrorText(code));
    }
    wakeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wakeEvent_) {
        const DWORD code = GetLastError();
        UnregisterClassW(coverClassName_.c_str(), instance_);
        UnregisterClassW(className_.c_str(), instance_);
        throw Error("cannot create an event: " + ErrorText(code));
    }
    if (options.Command.Kind == SaverCommand::Mode::Preview) {
        host_ = PreviewHost(options.Command);
        if (!host_) {
            CloseHandle(wakeEvent_);
            UnregisterClassW(coverClassName_.c_str(), instance_);
            UnregisterClassW(className_.c_str(), instance_);
            throw Error(NoHostText(options.Command));
        }
    }
}

Win32Platform::~Win32Platform() {
    for (Win32Window* window : std::vector<Win32Window*>(windows_))
        window->Detach();
    CloseHandle(wakeEvent_);
    UnregisterClassW(coverClassName_.c_str(), instance_);
    UnregisterClassW(className_.c_str(), instance_);
}

TRect Win32Platform::PrimaryMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
}

MonitorLayout Win32Platform::Monitors() {
    MonitorListing listing;
    EnumDisplayMonitors(nullptr, nullptr, ListMonitor, reinterpret_cast<LPARAM>(&listing));
    return ArrangeMonitors(listing.Monitors, listing.Primary, PrimaryMonitor());
}

TPoint Win32Platform::ScreenSize() {
    // A preview's screen is the part of the host's window it draws on.
    if (preview_)
        return {preview_->width_, preview_->height_};
    if (host_) {
        const TRect area = Win32Window::PreviewArea(host_);
        return {area.Width(), area.Height()};
    }
    const TRect monitor = PrimaryMonitor();
    return {monitor.Width(), monitor.Height()};
}

std::unique_ptr<Window> Win32Platform::CreateWindow(const WindowOptions& options) {
    if (options.FullScreen && host_ && !preview_) {
        std::unique_ptr<Win32Window> window(new Win32Window(this, host_));
        windows_.push_back(window.get());
        preview_ = window.get();
        return window;
    }
    std::unique_ptr<Win32Window> window(new Win32Window(this, options));
    windows_.push_back(window.get());
    return window;
}

void Win32Platform::Unregister(Win32Window* window) {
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

HCURSOR Win32Platform::CursorFor(Cursor cursor) const {
    return cursor == Cursor::Cross ? crossCursor_ : arrowCursor_;
}

LRESULT CALLBACK Win32Platform::WindowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    Win32Window* window = WindowOf(hwnd, message, lParam);
    LRESULT result = 0;
    if (window && window->platform_ &&
        window->platform_->Translate(window, message, wParam, lParam, result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32Platform::CoverProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    Win32Window* owner = WindowOf(hwnd, message, lParam);
    switch (message) {
        case WM_MOUSEACTIVATE:
            // The keys stay with the full-screen window.
            return MA_NOACTIVATE;
        case WM_SETCURSOR:
            if (owner && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(owner->cursor_);
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            // The library never sees a cover: a press on one is the user asking the
            // full-screen window to go.
            if (owner && owner->platform_) {
                Event event;
                event.Type = EventType::CloseRequest;
                event.Target = owner;
                owner->platform_->Queue(event);
            }
            return message == WM_XBUTTONDOWN ? TRUE : 0;
        case WM_CLOSE:
            // Only the full-screen window's end takes its covers away.
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Win32Platform::Translate(Win32Window* window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) {
    Event event;
    event.Target = window;
    if (window->preview_ && TranslatePreview(window, message, result))
        return true;
    switch (message) {
        case WM_MOUSEMOVE:
            event.Type = EventType::MouseMove;
            event.X = GET_X_LPARAM(lParam);
            event.Y = GET_Y_LPARAM(lParam);
            event.Shift = MouseFlags(wParam);
            Queue(event);
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            const bool down =
                message != WM_LBUTTONUP && message != WM_RBUTTONUP && message != WM_MBUTTONUP;
            if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP)
                event.MouseButton = Button::Left;
            else if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK ||
                     message == WM_RBUTTONUP)
                event.MouseButton = Button::Right;
            else
                event.MouseButton = Button::Middle;
            event.Type = down ? EventType::MouseDown : EventType::MouseUp;
            event.X = GET_X_LPARAM(lParam);
            event.Y = GET_Y_LPARAM(lParam);
            event.Shift = MouseFlags(wParam);
            // Moves and the release still reach a window the pointer left while pressed.
            if (down)
                SetCapture(window->window_);
            else if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)))
                ReleaseCapture();
            Queue(event);
            return true;
        }
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_XBUTTONUP: {
            // A side button's press is a press all the same, which the control under the
            // pointer must see, as on every port.
            const bool down = message != WM_XBUTTONUP;
            event.Type = down ? EventType::MouseDown : EventType::MouseUp;
            event.MouseButton =
                GET_XBUTTON_WPARAM(wParam) == XBUTTON2 ? Button::Extra2 : Button::Extra1;
            event.X = GET_X_LPARAM(lParam);
            event.Y = GET_Y_LPARAM(lParam);
            event.Shift = MouseFlags(wParam);
            if (down)
                SetCapture(window->window_);
            else if (!(GET_KEYSTATE_WPARAM(wParam) &
                       (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)))
                ReleaseCapture();
            Queue(event);
            // Windows asks for TRUE from a procedure that handled these.
            result = TRUE;
            return true;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const int key = static_cast<int>(wParam);
            if (!IsReportedKey(key))
                return false;
            event.Type = message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? EventType::KeyDown
                                                                           : EventType::KeyUp;
            event.Key = key;
            event.Shift = KeyFlags();
            Queue(event);
            // Windows' own meaning of system keys stays: Alt+F4 asks the window to close.
            return message == WM_KEYDOWN || message == WM_KEYUP;
        }
        case WM_CLOSE:
            event.Type = EventType::CloseRequest;
            Queue(event);
            return true;  // the library decides; DefWindowProc would destroy the window
        case WM_QUERYENDSESSION:
            result = TRUE;
            return true;
        case WM_ENDSESSION:
            if (wParam) {
                event.Type = EventType::Quit;
                event.Target = nullptr;
                Queue(event);
            }
            return true;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window->window_, &paint);  // validates the update region
            EndPaint(window->window_, &paint);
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
            if (!window->firstSurface_) {
                result = 1;
                return true;
            }
            return false;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED && window->NoteSize(LOWORD(lParam), HIWORD(lParam))) {
                event.Type = EventType::Resized;
                event.Width = LOWORD(lParam);
                event.Height = HIWORD(lParam);
                Queue(event);
            }
            return true;
        case WM_DISPLAYCHANGE:
            // Windows sends it to every top-level window: each full-screen one arranges itself
            // and its covers on the monitors anew, and the covers leave it to Windows.
            window->FollowMonitors();
            return false;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(window->cursor_);
                result = TRUE;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool Win32Platform::TranslatePreview(Win32Window* window, UINT message, LRESULT& result) {
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
        (message >= WM_KEYFIRST && message <= WM_KEYLAST)) {
        // The dialog's: the preview only shows.
        result = 0;
        return true;
    }
    switch (message) {
        case WM_MOUSEACTIVATE:
            result = MA_NOACTIVATE;
            return true;
        case WM_DESTROY:
            // Windows destroys a child with its parent: the host's window is going.
            window->HostGone();
            return true;
        case WM_NCDESTROY:
            window->window_ = nullptr;
            return false;
        default:
            return false;
    }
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
            message.wParam == preview_->hostTimer_) {
            preview_->FollowHost();
            continue;
        }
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
