// The executable's main on real desktops: the SDL port under the program. The command
// line is not read. Problems of the installation (no display, no font) are told on
// standard error before any window exists.
#include <cstdio>
#include <exception>

#include "FontFace.h"
#include "SdlPlatform.h"
#include "Startup.h"

int main() {
    try {
        TFontFace::CheckInstalled();
        platform::SdlPlatform desktop;
        return RunProgram(desktop);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TavroSaver01: %s\n", error.what());
        return 1;
    }
}
