// The executable's main on real desktops: the SDL port under the program. The command
// line is not read. Problems of the installation (no display, no font) are told on
// standard error before any window exists.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "FontFace.h"
#include "SdlPlatform.h"
#include "Startup.h"

int main() {
    try {
        // Only X (XWayland on Wayland desktops): without a display SDL would fall back to
        // its off-screen driver and the saver would run where nobody can see or end it.
        // SDL_VIDEODRIVER in the environment still takes precedence.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (!std::getenv("SDL_VIDEODRIVER")) {
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display)
                throw std::runtime_error(
                    "There is no X display to show the saver on "
                    "(DISPLAY is not set).");
        }
        TFontFace::CheckInstalled();
        platform::SdlPlatform desktop;
        return RunProgram(desktop);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TavroSaver01: %s\n", error.what());
        return 1;
    }
}
