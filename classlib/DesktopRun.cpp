#include "DesktopRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "DesktopStart.h"
#include "X11Platform.h"

namespace {

// A screen-saver host (its daemon or its settings' preview) hands the window to draw into
// over in XSCREENSAVER_WINDOW, in hexadecimal ("0x60000c") or decimal; 0 without one.
unsigned long HostWindow() {
    const char* value = std::getenv("XSCREENSAVER_WINDOW");
    if (!value || !*value)
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long id = std::strtoul(value, &end, 0);
    if (errno != 0 || *end != '\0' || id == 0 || *value == '-')
        throw platform::Error(std::string("XSCREENSAVER_WINDOW does not name a window: \"") +
                              value + "\"");
    return id;
}

}  // namespace

int RunOnDesktop() {
    try {
        return RunProgramOnNewDesktop<platform::X11Platform>(
            [](std::optional<platform::X11Platform>& desktop) {
                platform::X11Platform::Options options;
                options.ProgramName = DesktopProgram.Name;
                options.HostWindow = HostWindow();
                desktop.emplace(options);
            });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", DesktopProgram.Name, error.what());
        return 1;
    }
}
