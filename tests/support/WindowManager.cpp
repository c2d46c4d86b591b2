/*
 * Runs a window manager, with its panel if it has one, as child processes on a test's X display,
 * and judges by the windows on the server whether they are up. Both constructors launch the
 * manager and then hand over to Start, which needs process_ already set. For a chosen kind, a
 * temporary home and a session bus come first, since their paths and the bus address go into env_,
 * from which InSession builds the environment of the programs started after them. The destructor
 * takes things down in reverse, the home last.
 */
#include "WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Deadline.h"
#include "XClient.h"

namespace testsupport {

namespace Managers {
// No session manager to register with, and no user configuration to depend on.
const ManagerKind Openbox{
    "openbox", {"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"}, {"tint2"}};
const ManagerKind Xfwm4{"xfwm4", {"xfwm4", "--sm-client-disable"}, {"xfce4-panel"}};
const ManagerKind Marco{"marco", {"marco", "--sm-disable"}, {"mate-panel"}};
const ManagerKind Metacity{"metacity", {"metacity", "--sm-disable"}, {"gnome-panel"}};
// With --x11 mutter manages the windows of an existing X server instead of being a Wayland
// compositor. The empty Panel lets Start return as soon as the manager has framed its probe
// window.
const ManagerKind Mutter{"mutter", {"mutter", "--x11", "--sm-disable"}, {}};
const ManagerKind KWin{"kwin_x11", {"kwin_x11"}, {}};
const ManagerKind Awesome{"awesome", {"awesome"}, {}};
const ManagerKind Fvwm{"fvwm", {"fvwm"}, {}};
const ManagerKind Fluxbox{"fluxbox", {"fluxbox"}, {}};
const ManagerKind IceWM{"icewm", {"icewm"}, {}};
const ManagerKind I3{"i3", {"i3", "-c", "/etc/i3/config"}, {}};
}  // namespace Managers

namespace {

// Tries each PATH entry in turn: "/usr/bin:/bin" gives "/usr/bin" (start 0, end 8), then "/bin"
// (start 9, no further colon). Empty entries are skipped, and an unset PATH falls back to those
// same two folders.
bool OnPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // A trailing colon leaves start equal to the size, which substr still accepts and answers with
    // an empty string.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Windows that go while they are looked at are no panel.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// Whether a window that is shown, at any depth below `window`, reserves a screen edge or calls
// itself a dock: how a panel shows it is up.
bool ShowsAPanel(XClient& x, Window window, int depth = 0) {
    Display* display = x.Raw();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    // A window is viewable only if its ancestors are mapped too, so nothing below an unviewable
    // one can be on show and its whole subtree is skipped.
    if (attributes.map_state != IsViewable && window != x.Root())
        return false;
    if (window != x.Root()) {
        const auto type = x.AtomListProperty(window, "_NET_WM_WINDOW_TYPE");
        if (!x.Property32(window, "_NET_WM_STRUT_PARTIAL").empty() ||
            !x.Property32(window, "_NET_WM_STRUT").empty() ||
            (!type.empty() && type[0] == "_NET_WM_WINDOW_TYPE_DOCK"))
            return true;
    }
    // The root is depth 0, so top-level windows and their direct children are tested, the latter
    // because a manager may have put the panel's window inside a frame.
    if (depth >= 2)
        return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    // Stops at the first match but does not return from the loop, so that the list from XQueryTree
    // is still freed.
    for (unsigned i = 0; i < count && !found; ++i)
        found = ShowsAPanel(x, children[i], depth + 1);
    if (children)
        XFree(children);
    return found;
}

}  // namespace

WindowManager::WindowManager(const std::string& display, int timeoutMs) {
    Subprocess::Options options;
    options.Argv = Managers::Openbox.Argv;
    options.SetEnv["DISPLAY"] = display;
    options.StdoutPath = "/dev/null";
    options.StderrPath = "/dev/null";
    process_ = std::make_unique<Subprocess>(options);
    // This kind has an empty Panel, unlike Managers::Openbox, so Start neither launches nor waits
    // for tint2. home_, env_ and bus_ stay empty here, which the destructor checks for.
    Start(display, ManagerKind{"openbox", {}, {}}, timeoutMs);
}

// Bus, manager and panel are each waited for with the full timeoutMs, so at 30000 a slow start can
// take about 90 seconds before it fails.
WindowManager::WindowManager(const std::string& display, const ManagerKind& kind, int timeoutMs) {
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/saver-desktop-XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("cannot make a home for the window manager");
    home_ = folder;
    const std::string runtime = home_ + "/run";
    mkdir(runtime.c_str(), 0700);
    env_ = {{"HOME", home_},
            {"XDG_RUNTIME_DIR", runtime},
            {"XDG_CONFIG_HOME", home_ + "/.config"},
            {"XDG_CACHE_HOME", home_ + "/.cache"},
            {"NO_AT_BRIDGE", "1"}};
    // A session bus of its own, whose address it writes once it listens.
    const std::string addressFile = home_ + "/bus";
    Subprocess::Options bus =
        InSession(display, {"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    bus.StdoutPath = addressFile;
    bus_ = std::make_unique<Subprocess>(bus);
    std::string address;
    // The file is opened afresh at each poll, as it may be missing or still empty at first.
    const bool listening = WaitUntil(
        [&] {
            std::ifstream in(addressFile);
            std::getline(in, address);
            return !address.empty();
        },
        timeoutMs);
    if (!listening)
        throw std::runtime_error("the D-Bus session for " + std::string(kind.Name) +
                                 " did not start (" + bus_->Describe() + ")");
    // Has to come before the next InSession call, which copies env_ as it is at that moment;
    // otherwise the manager would not be told of this bus.
    env_.emplace_back("DBUS_SESSION_BUS_ADDRESS", address);

    Subprocess::Options manager = InSession(display, kind.Argv);
    manager.StdoutPath = home_ + "/manager.log";
    manager.StderrPath = home_ + "/manager.log";
    process_ = std::make_unique<Subprocess>(manager);
    Start(display, kind, timeoutMs);
}

Subprocess::Options WindowManager::InSession(const std::string& display,
                                             std::vector<std::string> argv) const {
    Subprocess::Options options;
    options.Argv = std::move(argv);
    options.SetEnv["DISPLAY"] = display;
    for (const auto& [name, value] : env_)
        options.SetEnv[name] = value;
    options.StdoutPath = "/dev/null";
    options.StderrPath = "/dev/null";
    return options;
}

void WindowManager::Start(const std::string& display, const ManagerKind& kind, int timeoutMs) {
    const std::string name = kind.Name;
    // A manager is up once it frames a window that is mapped: it announces itself
    // (_NET_SUPPORTING_WM_CHECK) before it handles map requests, and a window mapped in
    // between would never be mapped at all. One mapped before it starts is framed as it
    // takes over the windows already there.
    XClient x(display);
    Display* raw = x.Raw();
    const Window probe = XCreateSimpleWindow(raw, DefaultRootWindow(raw), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(raw, probe);
    x.Sync();
    const bool up = WaitUntil(
                        [&] {
                            Window root = 0, parent = 0;
                            Window* children = nullptr;
                            unsigned count = 0;
                            if (!XQueryTree(raw, probe, &root, &parent, &children, &count))
                                return false;
                            if (children)
                                XFree(children);
                            // A manager that has died also ends the wait, rather than using up the
                            // timeout; the Running check after it turns that case into a failure.
                            return parent != root || !process_->Running();
                        },
                        timeoutMs) &&
                    process_->Running();
    XDestroyWindow(raw, probe);
    x.Sync();
    if (!up)
        throw std::runtime_error(name + " did not come up on " + display + " (" +
                                 process_->Describe() + ")");
    if (kind.Panel.empty())
        return;
    panel_ = std::make_unique<Subprocess>(InSession(display, kind.Panel));
    const bool shown = WaitUntil(
        [&] {
            // Xlib's default handler ends the process on an error such as BadWindow. The handler
            // is shared by the whole process, so it is swapped for one poll only, and XSync brings
            // in outstanding errors before the old one returns.
            const XErrorHandler previous = XSetErrorHandler(IgnoreError);
            const bool found = ShowsAPanel(x, x.Root());
            XSync(raw, False);
            XSetErrorHandler(previous);
            return found;
        },
        timeoutMs);
    if (!shown)
        throw std::runtime_error(kind.Panel[0] + " showed no panel beside " + name + " on " +
                                 display);
}

// Clients stop before what they depend on: panel, manager, then bus. The home goes after them
// because the manager's log is in it, and the error_code overload keeps a failed removal from
// throwing out of the destructor.
WindowManager::~WindowManager() {
    if (panel_)
        panel_->Stop();
    process_->Stop();
    if (bus_)
        bus_->Stop();
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

// Names the first program missing: with xfwm4 installed but not its panel, the answer is
// "xfce4-panel is not installed". An empty Panel is passed over.
std::optional<std::string> WindowManager::Unavailable(const ManagerKind& kind) {
    for (const std::vector<std::string>* argv : {&kind.Argv, &kind.Panel})
        if (!argv->empty() && !OnPath((*argv)[0]))
            return (*argv)[0] + " is not installed";
    if (!OnPath("dbus-daemon"))
        return std::string("dbus-daemon is not installed");
    return std::nullopt;
}

}  // namespace testsupport
