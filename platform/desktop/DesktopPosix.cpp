#include "Desktop.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "SystemText.h"
#include "X11Platform.h"
#ifdef SAVER_HAVE_WAYLAND
#include "WaylandModule.h"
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

// The folder of the running executable, as the kernel knows it; empty when it cannot tell.
std::string ExecutableFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    const std::string exe(path, static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The Wayland port's module: beside the executable (a build tree), in the program's library
// folder where it is installed beside the executable's own folder (a package, any prefix),
// then where this build installs it. Only places the executable's own location or the build
// names: a module found through the current folder or the environment would let whoever sets
// them run code in the saver.
void* LoadWaylandModule(std::string& reason) {
    std::vector<std::string> candidates;
    const std::string folder = ExecutableFolder();
    if (!folder.empty()) {
        candidates.push_back(folder + "/" SAVER_WAYLAND_MODULE);
        candidates.push_back(folder + "/" SAVER_MODULE_DIR_FROM_BIN "/" SAVER_WAYLAND_MODULE);
    }
    candidates.push_back(SAVER_MODULE_INSTALL_DIR "/" SAVER_WAYLAND_MODULE);
    for (const std::string& path : candidates) {
        if (!IsRegularFile(path))
            continue;
        // Kept loaded for the life of the process, also after a failure: a port that gave up
        // may have left a signal handler's restore or a thread's exit pointing into it.
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        const char* error = dlerror();
        reason = "the Wayland port cannot be loaded: " + std::string(error ? error : path);
        return nullptr;
    }
    reason = "the Wayland port is not installed: no " + QuotedText(SAVER_WAYLAND_MODULE) +
             " beside the program or in " + QuotedText(SAVER_MODULE_INSTALL_DIR);
    return nullptr;
}

// The Wayland port, or null with the reason the X display is to be tried instead. Throws
// what no other desktop mends.
std::unique_ptr<Platform> OpenWayland(const DesktopNames& names, std::string& reason) {
    void* module = LoadWaylandModule(reason);
    if (!module)
        return nullptr;
    auto open =
        reinterpret_cast<SaverWaylandOpenFunction>(dlsym(module, SAVER_WAYLAND_MODULE_ENTRY));
    if (!open) {
        reason = "the Wayland port's module has no entry point " +
                 QuotedText(SAVER_WAYLAND_MODULE_ENTRY);
        return nullptr;
    }
    SaverWaylandRequest request{};
    request.Build = SAVER_MODULE_BUILD;
    request.ProgramName = names.ProgramName.c_str();
    const char* output = std::getenv(names.OutputVariable.c_str());
    request.MainOutput = output;
    const int outcome = open(&request);
    request.Reason[sizeof request.Reason - 1] = '\0';
    if (outcome == SaverWaylandOpened && request.Platform)
        return std::unique_ptr<Platform>(static_cast<Platform*>(request.Platform));
    if (outcome == SaverWaylandFailed)
        throw std::runtime_error(request.Reason);
    reason = request.Reason[0] ? request.Reason : "the Wayland port did not open";
    return nullptr;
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
            std::string reason;
            if (std::unique_ptr<Platform> wayland = OpenWayland(names, reason))
                return wayland;
            reasons.push_back(reason);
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
