#include "WindowManager.h"

#include <X11/Xlib.h>

#include <stdexcept>

#include "Deadline.h"
#include "XClient.h"

namespace testsupport {

WindowManager::WindowManager(const std::string& display, int timeoutMs) {
    Subprocess::Options options;
    // No session manager to register with, and no user configuration to depend on.
    options.Argv = {"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"};
    options.SetEnv["DISPLAY"] = display;
    options.StdoutPath = "/dev/null";
    options.StderrPath = "/dev/null";
    process_ = std::make_unique<Subprocess>(options);
    // A manager is up once it frames a window that is mapped: it announces itself
    // (_NET_SUPPORTING_WM_CHECK) before it handles map requests, and a window mapped in
    // between would never be mapped at all.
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
            return parent != root;
        },
        timeoutMs);
    XDestroyWindow(raw, probe);
    x.Sync();
    if (!up)
        throw std::runtime_error("openbox did not come up on " + display + " (" +
                                 process_->Describe() + ")");
}

WindowManager::~WindowManager() {
    process_->Stop();
}

}  // namespace testsupport
