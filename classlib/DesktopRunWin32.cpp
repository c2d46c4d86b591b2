// RunOnDesktop for Windows: the program in a full-screen window of the Win32 port. There is
// no console to write to, so problems of the installation are told in a message box.
#include "DesktopRun.h"

#include <windows.h>
// Platform::CreateWindow is ours, not the macro for CreateWindowW.
#undef CreateWindow

#include <exception>
#include <future>
#include <optional>
#include <string>
#include <system_error>

#include "FontFace.h"
#include "JPEGImage.h"
#include "Win32Platform.h"

// Startup.h's stand-ins for the program's WinMain types cannot meet windows.h's in one file,
// so RunProgram is declared here as Startup.h declares it.
int RunProgram(platform::Platform& desktop);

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

std::future<void> CheckFontAside() {
    try {
        return std::async(std::launch::async, TFontFace::CheckInstalled);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, TFontFace::CheckInstalled);
    }
}

}  // namespace

int RunOnDesktop() {
    try {
        // The font lookup runs while the window class is registered.
        std::future<void> fontCheck = CheckFontAside();
        std::optional<platform::Win32Platform> desktop;
        std::exception_ptr desktopError;
        try {
            desktop.emplace();
        } catch (...) {
            desktopError = std::current_exception();
        }
        fontCheck.get();  // a missing font is told first, whatever the desktop did
        if (desktopError)
            std::rethrow_exception(desktopError);
        TJPEGImage::DecodeOnLoad = true;
        return RunProgram(*desktop);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, Wide(error.what()).c_str(), MessageName,
                    MB_OK | MB_ICONERROR | MB_TOPMOST);
        return 1;
    }
}
