#include "DesktopRun.h"

#include <cstdio>
#include <exception>
#include <future>
#include <optional>
#include <system_error>

#include "FontFace.h"
#include "JPEGImage.h"
#include "SdlPlatform.h"
#include "Startup.h"

namespace {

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
        // The font lookup reads the whole font configuration; it runs while SDL connects
        // to the display, and the pictures decode while the window is made.
        platform::SdlPlatform::PrepareEnvironment();
        std::future<void> fontCheck = CheckFontAside();
        std::optional<platform::SdlPlatform> desktop;
        std::exception_ptr desktopError;
        try {
            desktop.emplace();
        } catch (...) {
            desktopError = std::current_exception();
        }
        fontCheck.get();  // a missing font is told first, whatever the display did
        if (desktopError)
            std::rethrow_exception(desktopError);
        TJPEGImage::DecodeOnLoad = true;
        return RunProgram(*desktop);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TavroSaver01: %s\n", error.what());
        return 1;
    }
}
