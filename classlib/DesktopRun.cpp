#include "DesktopRun.h"

#include <cstdio>
#include <exception>

#include "FontFace.h"
#include "SdlPlatform.h"
#include "Startup.h"

int RunOnDesktop() {
    try {
        TFontFace::CheckInstalled();
        platform::SdlPlatform desktop;
        return RunProgram(desktop);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TavroSaver01: %s\n", error.what());
        return 1;
    }
}
