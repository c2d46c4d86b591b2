// A stand-in for Windows' screen-saver settings, for the Wine test: a dialog-like window with
// a "little screen" child of the given size, as the settings dialog has, and a program started
// the way the dialog starts a saver. The test drives it through the X server and reads what it
// prints on standard output, one line each:
//
//     preview_host.exe preview|settings WIDTH HEIGHT PROGRAM ARGUMENT...
//
// In the arguments {child} stands for the little screen's handle, {host} for the dialog's and
// {gone} for a window that existed and was destroyed, each in decimal.
//   screen X Y W H        where the little screen lies on the screen (again after a resize)
//   pressed               a button press reached the dialog's little screen
//   report ...            what the program has made: on WM_CLOSE (the window manager's
//                         close), and in "settings" mode on a resize
//   ended CODE MS         the program ended with CODE, MS after the dialog's window went (or -1)
// WM_CLOSE in "preview" mode then destroys the dialog's window, as closing the settings does;
// in "vanish" mode the dialog's thread ends without, as when its process dies; in "settings"
// mode it only reports. In "preview" mode a resize of the dialog's window resizes
// the little screen with it. The host ends with the program's exit code, or 3 when the program did
// not end within 20 s of the window's going.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int Margin = 16;
// Shown where the program has drawn nothing: in none of its pictures, texts or lines.
constexpr COLORREF AreaColor = RGB(0x12, 0x34, 0x56);
constexpr DWORD EndDeadlineMs = 20000;
constexpr DWORD StartDeadlineMs = 60000;

HWND host = nullptr;
HWND area = nullptr;
int areaWidth = 0, areaHeight = 0;
bool previewMode = true;
bool vanish = false;
std::wstring programPath;
std::vector<std::wstring> programArguments;
HANDLE program = nullptr;
DWORD programId = 0;
HANDLE started = nullptr;     // set once the program runs, or could not be started
HANDLE windowGone = nullptr;  // set as the dialog's window goes
std::atomic<ULONGLONG> destroyedAt{0};

std::string Decimal(HWND window) {
    return std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void SayPlace() {
    RECT client{};
    GetClientRect(area, &client);
    POINT corner{0, 0};
    ClientToScreen(area, &corner);
    Say("screen " + std::to_string(corner.x) + " " + std::to_string(corner.y) + " " +
        std::to_string(client.right) + " " + std::to_string(client.bottom));
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = L"";
    GetWindowTextW(window, text, 1024);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

// Line breaks written as \n, so that a text stays on its line.
std::string OneLine(const std::wstring& text) {
    std::string line;
    for (char c : Utf8(text)) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    return line;
}

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

struct Box {
    std::wstring Text;
    std::string Ok = "none";
};

BOOL CALLBACK ReadControl(HWND control, LPARAM data) {
    auto box = reinterpret_cast<Box*>(data);
    const std::wstring name = ClassOf(control);
    if (lstrcmpiW(name.c_str(), L"Static") == 0) {
        const std::wstring text = TextOf(control);
        if (text.size() > box->Text.size())
            box->Text = text;
    } else if (lstrcmpiW(name.c_str(), L"Button") == 0 && box->Ok == "none") {
        RECT place{};
        GetWindowRect(control, &place);
        box->Ok = std::to_string((place.left + place.right) / 2) + "," +
                  std::to_string((place.top + place.bottom) / 2);
    }
    return TRUE;
}

BOOL CALLBACK ReportTopLevel(HWND window, LPARAM data) {
    if (ProcessOf(window) != programId || !IsWindowVisible(window))
        return TRUE;
    ++*reinterpret_cast<int*>(data);
    Box box;
    EnumChildWindows(window, ReadControl, reinterpret_cast<LPARAM>(&box));
    Say("report top-level class=" + OneLine(ClassOf(window)) +
        " owned=" + (GetWindow(window, GW_OWNER) == host ? "yes" : "no") + " ok=" + box.Ok +
        " caption=" + OneLine(TextOf(window)) + " text=" + OneLine(box.Text));
    return TRUE;
}

BOOL CALLBACK CountChild(HWND window, LPARAM data) {
    if (ProcessOf(window) == programId)
        ++*reinterpret_cast<int*>(data);
    return TRUE;
}

// What the program has made: its top-level windows, what each says, and its windows in the
// little screen.
void Report() {
    int topLevels = 0, children = 0;
    EnumWindows(ReportTopLevel, reinterpret_cast<LPARAM>(&topLevels));
    EnumChildWindows(area, CountChild, reinterpret_cast<LPARAM>(&children));
    Say("report top-levels=" + std::to_string(topLevels) + " children=" + std::to_string(children) +
        " foreground=" + (ProcessOf(GetForegroundWindow()) == programId ? "program" : "other"));
}

LRESULT CALLBACK AreaProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        Say("pressed");
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // A box the program puts up owned by this window disables it, and Wine then
            // passes the window manager's close on to nobody; a resize still comes.
            if (!previewMode) {
                Report();
                return 0;
            }
            if (area) {
                SetWindowPos(area, nullptr, Margin, Margin, LOWORD(lParam) - 2 * Margin,
                             HIWORD(lParam) - 2 * Margin, SWP_NOZORDER | SWP_NOACTIVATE);
                SayPlace();
            }
            return 0;
        case WM_CLOSE:
            Report();
            if (!previewMode)
                return 0;
            destroyedAt = GetTickCount64();
            SetEvent(windowGone);
            // As a dialog's process that ends or crashes: its windows go with its thread,
            // and nothing is sent to the program's.
            if (vanish)
                ExitThread(0);
            DestroyWindow(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::wstring Wide(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    return wide;
}

std::wstring Substituted(std::wstring text, const std::wstring& name, HWND window) {
    const std::wstring value = Wide(Decimal(window).c_str());
    for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at))
        text.replace(at, name.size(), value);
    return text;
}

bool Register(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = background;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    return RegisterClassW(&windowClass) != 0;
}

// The dialog's thread: its windows, the program started in them, and their messages.
DWORD WINAPI Dialog(void*) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!Register(instance, L"PreviewHost", HostProcedure, GetSysColorBrush(COLOR_BTNFACE)) ||
        !Register(instance, L"PreviewArea", AreaProcedure, CreateSolidBrush(AreaColor))) {
        SetEvent(started);
        return 2;
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    RECT frame{0, 0, areaWidth + 2 * Margin, areaHeight + 2 * Margin};
    AdjustWindowRect(&frame, style, FALSE);
    host = CreateWindowW(L"PreviewHost", L"Preview host", style, 40, 40, frame.right - frame.left,
                         frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    area = CreateWindowW(L"PreviewArea", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, Margin,
                         Margin, areaWidth, areaHeight, host, nullptr, instance, nullptr);
    HWND gone = CreateWindowW(L"PreviewArea", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                              nullptr);
    if (!host || !area || !gone) {
        SetEvent(started);
        return 2;
    }
    DestroyWindow(gone);
    ShowWindow(host, SW_SHOWNORMAL);
    UpdateWindow(host);
    SayPlace();
    // Wine 8 gives a child window no X window of its own: a process draws a child into the X
    // window of an ancestor, found through this property. For a child of another process's
    // window that finds nothing that reaches the screen, and the little screen would stay as
    // this process painted it. Lent here, the program's pixels land in the dialog's X window
    // at the little screen's place, clipped to the program's child, where Windows shows them.
    SetPropA(area, "__wine_x11_whole_window", GetPropA(host, "__wine_x11_whole_window"));

    std::wstring command = L"\"" + programPath + L"\"";
    for (const std::wstring& text : programArguments) {
        std::wstring argument = Substituted(text, L"{child}", area);
        argument = Substituted(argument, L"{host}", host);
        command += L" " + Substituted(argument, L"{gone}", gone);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        programId = process.dwProcessId;
        program = process.hProcess;
    } else {
        std::fprintf(stderr, "preview_host: cannot start the program: error %lu\n", GetLastError());
    }
    SetEvent(started);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: preview_host preview|vanish|settings WIDTH HEIGHT PROGRAM ARG...\n");
        return 2;
    }
    const std::string mode = argv[1];
    previewMode = mode != "settings";
    vanish = mode == "vanish";
    areaWidth = std::atoi(argv[2]);
    areaHeight = std::atoi(argv[3]);
    programPath = Wide(argv[4]);
    for (int i = 5; i < argc; ++i)
        programArguments.push_back(Wide(argv[i]));
    started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    windowGone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE dialog = CreateThread(nullptr, 0, Dialog, nullptr, 0, nullptr);
    if (!started || !windowGone || !dialog ||
        WaitForSingleObject(started, StartDeadlineMs) != WAIT_OBJECT_0 || !program)
        return 2;

    const HANDLE ends[] = {program, windowGone};
    if (WaitForMultipleObjects(2, ends, FALSE, INFINITE) != WAIT_OBJECT_0 &&
        WaitForSingleObject(program, EndDeadlineMs) != WAIT_OBJECT_0) {
        Say("ended none");
        TerminateProcess(program, 3);
        return 3;
    }
    DWORD code = 3;
    GetExitCodeProcess(program, &code);
    const long long after =
        destroyedAt ? static_cast<long long>(GetTickCount64() - destroyedAt) : -1;
    Say("ended " + std::to_string(code) + " " + std::to_string(after));
    return static_cast<int>(code);
}
