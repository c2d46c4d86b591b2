/*
 * Runs one private compositor per object and decides that it is ready by using it. The constructor
 * starts the process as another user in its own folder, then polls until a screenshot of the last
 * output succeeds. Clients and screenshots then reach it through the same Environment(), and Log()
 * reads back what the process printed into that folder.
 */
#include "Cage.h"

#include <unistd.h>

#include <stdexcept>

#include "Deadline.h"
#include "NobodyServer.h"

namespace testsupport {

std::optional<std::string> Cage::Unavailable() {
    return NobodyCannotRun("cage", {"cage", "setpriv", "grim", "sleep"});
}

Cage::Cage(int outputs, int startTimeoutMs) : folder_(std::make_unique<NobodyFolder>("cage")) {
    Subprocess::Options options;
    // cage runs as long as the program it was given: one that waits until cage is ended.
    options.Argv = AsNobody({"cage", "-d", "--", "sleep", "infinity"});
    options.SetEnv = {{"XDG_RUNTIME_DIR", folder_->Runtime()},
                      {"HOME", folder_->Dir()},
                      {"WLR_BACKENDS", "headless"},
                      {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)},
                      {"WLR_RENDERER", "pixman"},
                      {"WLR_LIBINPUT_NO_DEVICES", "1"}};
    options.UnsetEnv = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"};
    options.StdoutPath = folder_->Dir() + "/log";
    options.StderrPath = folder_->Dir() + "/log";
    server_ = std::make_unique<Subprocess>(options);
    // Outputs are numbered from 1, so with outputs = 2 this is HEADLESS-2.
    const std::string last = "HEADLESS-" + std::to_string(outputs);
    const bool up = WaitUntil(
        [&] {
            // An early exit also ends the wait, so a failed start is reported at once instead of
            // after the whole timeout; the check after the loop tells the two cases apart.
            if (!server_->Running())
                return true;
            if (access((folder_->Runtime() + "/wayland-0").c_str(), F_OK) != 0)
                return false;
            // The socket can exist before a picture can be taken, so a failed screenshot just
            // means another try.
            try {
                Screenshot(last);
                return true;
            } catch (const std::runtime_error&) {
                return false;
            }
        },
        startTimeoutMs, 50);
    if (!up || !server_->Running()) {
        const std::string log = Log();
        server_.reset();
        throw std::runtime_error("cage did not come up: " + log);
    }
}

// Members go in reverse order, so the server is destroyed before the folder it runs in.
Cage::~Cage() = default;

std::map<std::string, std::string> Cage::Environment() const {
    return {{"XDG_RUNTIME_DIR", folder_->Runtime()}, {"WAYLAND_DISPLAY", "wayland-0"}};
}

Shot Cage::Screenshot(const std::string& output) const {
    return GrimScreenshot(Environment(), output, folder_->Dir() + "/shot.ppm");
}

std::string Cage::Log() const {
    return ReadWholeFile(folder_->Dir() + "/log");
}

}  // namespace testsupport
