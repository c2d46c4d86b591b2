// What both desktops' RunOnDesktop share: the desktop opens while the font is looked up on a
// thread of its own, a missing font is told before any failure of the desktop, and the
// program runs on the desktop with its pictures decoding as they load.
#pragma once

#include <exception>
#include <future>
#include <optional>
#include <system_error>

#include "FontFace.h"
#include "JPEGImage.h"
#include "Platform.h"

// As Startup.h declares it; that header's stand-ins for WinMain's types cannot meet
// windows.h in one file.
int RunProgram(platform::Platform& desktop);

// `open(desktop)` emplaces the desktop into the std::optional<TDesktop> it is given. Throws
// the font's failure, else the desktop's; returns the program's exit status.
template <class TDesktop, class TOpen>
int RunProgramOnNewDesktop(TOpen open) {
    std::future<void> fontCheck;
    try {
        fontCheck = std::async(std::launch::async, TFontFace::CheckInstalled);
    } catch (const std::system_error&) {
        fontCheck = std::async(std::launch::deferred, TFontFace::CheckInstalled);
    }
    std::optional<TDesktop> desktop;
    std::exception_ptr desktopError;
    try {
        open(desktop);
    } catch (...) {
        desktopError = std::current_exception();
    }
    fontCheck.get();
    if (desktopError)
        std::rethrow_exception(desktopError);
    TJPEGImage::DecodeOnLoad = true;
    return RunProgram(*desktop);
}
