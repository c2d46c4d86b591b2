// RunOnDesktop for Windows: the program in a full-screen window of the Win32 port. There is
// no console to write to, so problems of the installation are told in a message box.
#include "DesktopRun.h"

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include <exception>
#include <optional>
#include <string>

#include "DesktopStart.h"
#include "Win32Platform.h"

namespace {

// The name the program's messages start with.
constexpr const wchar_t* MessageName = L"TavroSaver01";

std::wstring Wide(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            length);
    return wide;
}

}  // namespace

int RunOnDesktop() {
    try {
        return RunProgramOnNewDesktop<platform::Win32Platform>(
            [](std::optional<platform::Win32Platform>& desktop) { desktop.emplace(); });
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, Wide(error.what()).c_str(), MessageName,
                    MB_OK | MB_ICONERROR | MB_TOPMOST);
        return 1;
    }
}
