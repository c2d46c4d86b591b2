#include "WindowManager.h"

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
    // A manager is up once the root window names a check window that names itself
    // (_NET_SUPPORTING_WM_CHECK on both), the sign every EWMH manager gives.
    XClient x(display);
    const bool up = WaitUntil(
        [&] {
            auto check = x.Property32(x.Root(), "_NET_SUPPORTING_WM_CHECK");
            if (check.size() != 1)
                return false;
            auto self = x.Property32(check[0], "_NET_SUPPORTING_WM_CHECK");
            return self.size() == 1 && self[0] == check[0];
        },
        timeoutMs);
    if (!up)
        throw std::runtime_error("openbox did not come up on " + display + " (" +
                                 process_->Describe() + ")");
}

WindowManager::~WindowManager() {
    process_->Stop();
}

}  // namespace testsupport
