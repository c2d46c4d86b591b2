#include "Desktop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "SystemText.h"
#include "X11Platform.h"
#ifdef SAVER_HAVE_WAYLAND
#include "WaylandPlatform.h"
#endif

namespace platform {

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
        throw Error(std::string("XSCREENSAVER_WINDOW does not name a window: ") +
                    QuotedText(value));
    return id;
}

#ifdef SAVER_HAVE_WAYLAND
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::unique_ptr<Platform> OpenWayland(const DesktopNames& names) {
    WaylandPlatform::Options options;
    options.ProgramName = names.ProgramName;
    if (const char* output = std::getenv(names.OutputVariable.c_str()))
        options.MainOutput = output;
    return std::make_unique<WaylandPlatform>(options);
}
#endif

std::unique_ptr<Platform> OpenX11(const DesktopNames& names, unsigned long hostWindow) {
    X11Platform::Options options;
    options.ProgramName = names.ProgramName;
    options.HostWindow = hostWindow;
    return std::make_unique<X11Platform>(options);
}

}  // namespace

// A Wayland session gets the Wayland port, unless a host hands over an X window; a
// compositor that cannot be reached leaves the X11 port (XWayland).
std::unique_ptr<Platform> OpenPlatform(const DesktopNames& names) {
    std::vector<std::string> reasons;
    try {
        const unsigned long hostWindow = HostWindow();
#ifdef SAVER_HAVE_WAYLAND
        if (!hostWindow && IsSet("WAYLAND_DISPLAY")) {
            try {
                return OpenWayland(names);
            } catch (const Error& error) {
                reasons.push_back(error.what());
            }
        }
#endif
        return OpenX11(names, hostWindow);
    } catch (const std::exception& error) {
        reasons.insert(reasons.begin(), error.what());
        throw DesktopUnavailable(std::move(reasons));
    }
}

void TellFailure(const DesktopNames& names, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", names.ProgramName.c_str(), text.c_str());
}

}  // namespace platform
