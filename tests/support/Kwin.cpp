#include "Kwin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "Deadline.h"
#include "NobodyServer.h"

namespace testsupport {

namespace {

constexpr const char* Socket = "kwin-test";
constexpr const char* Binary = "/usr/bin/kwin_wayland";

}  // namespace

std::optional<std::string> Kwin::Unavailable() {
    return NobodyCannotRun("kwin_wayland", {"kwin_wayland", "setpriv"});
}

Kwin::Kwin(int width, int height, int outputs, int startTimeoutMs)
    : folder_(std::make_unique<NobodyFolder>("kwin")) {
    // A plain copy: the capabilities stay behind.
    const std::string copy = folder_->Dir() + "/kwin_wayland";
    {
        std::ifstream from(Binary, std::ios::binary);
        std::ofstream to(copy, std::ios::binary);
        to << from.rdbuf();
        if (!from || !to)
            throw std::runtime_error("cannot copy " + std::string(Binary));
    }
    chmod(copy.c_str(), 0755);
    Subprocess::Options options;
    // Without a session bus, which it does without: under dbus-run-session it outlives the
    // session's end when the test stops it.
    options.Argv =
        AsNobody({copy, "--virtual", "--width", std::to_string(width), "--height",
                  std::to_string(height), "--output-count", std::to_string(outputs), "--socket",
                  Socket, "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"});
    // Its settings go to a home of nobody's own.
    options.SetEnv = {{"XDG_RUNTIME_DIR", folder_->Runtime()},
                      {"HOME", folder_->Runtime()},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"},
                      {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                      {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}};
    options.UnsetEnv = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    options.StdoutPath = folder_->Dir() + "/log";
    options.StderrPath = folder_->Dir() + "/log";
    server_ = std::make_unique<Subprocess>(options);
    const std::string socket = folder_->Runtime() + "/" + Socket;
    const bool up =
        WaitUntil([&] { return !server_->Running() || access(socket.c_str(), F_OK) == 0; },
                  startTimeoutMs, 50);
    if (!up || !server_->Running()) {
        const std::string log = Log();
        server_.reset();
        throw std::runtime_error("kwin did not come up: " + log);
    }
}

Kwin::~Kwin() = default;

std::map<std::string, std::string> Kwin::Environment() const {
    return {{"XDG_RUNTIME_DIR", folder_->Runtime()}, {"WAYLAND_DISPLAY", Socket}};
}

std::string Kwin::Log() const {
    return ReadWholeFile(folder_->Dir() + "/log");
}

}  // namespace testsupport
