// The executable's main on real desktops: the SDL port under the program. The command
// line is not read. Problems of the installation (no display, no font) are told on
// standard error before any window exists.
#include <cstdio>
#include <exception>
#include <future>
#include <optional>

#include "FontFace.h"
#include "SdlPlatform.h"
#include "Startup.h"

int main() {
    try {
        // Fontconfig reads its whole configuration to find the font (some 10 ms); it does so
        // while SDL starts, and the answer is in before any window exists.
        std::future<void> font = std::async(std::launch::async, TFontFace::CheckInstalled);
        std::optional<platform::SdlPlatform> desktop;
        try {
            desktop.emplace();
        } catch (...) {
            font.get();  // a missing font is told first
            throw;
        }
        font.get();
        return RunProgram(*desktop);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TavroSaver01: %s\n", error.what());
        return 1;
    }
}
