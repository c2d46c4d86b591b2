#include "DesktopRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "DesktopStart.h"
#include "SystemText.h"
#include "X11Platform.h"
#ifdef SAVER_HAVE_WAYLAND
#include "WaylandPlatform.h"
#endif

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
        throw platform::Error(std::string("XSCREENSAVER_WINDOW does not name a window: ") +
                              platform::QuotedText(value));
    return id;
}

#ifdef SAVER_HAVE_WAYLAND
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
#endif

int RunOnX11(unsigned long hostWindow) {
    return RunProgramOnNewDesktop<platform::X11Platform>(
        [hostWindow](std::optional<platform::X11Platform>& desktop) {
            platform::X11Platform::Options options;
            options.ProgramName = DesktopProgram.Name;
            options.HostWindow = hostWindow;
            desktop.emplace(options);
        });
}

}  // namespace

// A Wayland session gets the Wayland port, unless a host hands over an X window; a
// compositor that cannot be reached leaves the X11 port (XWayland). When neither opens, both
// reasons are told, the X display's first as it names what a user most often has to set.
int RunOnDesktop() {
    std::string waylandFailure;
    try {
        const unsigned long hostWindow = HostWindow();
#ifdef SAVER_HAVE_WAYLAND
        if (!hostWindow && IsSet("WAYLAND_DISPLAY")) {
            bool opened = false;
            try {
                return RunProgramOnNewDesktop<platform::WaylandPlatform>(
                    [&opened](std::optional<platform::WaylandPlatform>& desktop) {
                        platform::WaylandPlatform::Options options;
                        options.ProgramName = DesktopProgram.Name;
                        if (const char* output = std::getenv(DesktopProgram.OutputVariable))
                            options.MainOutput = output;
                        desktop.emplace(options);
                        opened = true;
                    });
            } catch (const platform::Error& error) {
                if (opened)
                    throw;
                waylandFailure = error.what();
            }
        }
#endif
        return RunOnX11(hostWindow);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", DesktopProgram.Name, error.what());
        if (!waylandFailure.empty())
            std::fprintf(stderr, "%s: %s\n", DesktopProgram.Name, waylandFailure.c_str());
        return 1;
    }
}
