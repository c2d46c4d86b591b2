/*
 * Runs a weston of its own for a test, either headless or with its outputs as windows on an X
 * display. Both constructors make the folder first and pass their backend's arguments to Start,
 * which launches the server as nobody and polls until its socket takes a connection or the process
 * ends. Folder, socket name and log path are shared by the launch, the client environment and the
 * error text.
 */
#include "Weston.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "Deadline.h"
#include "NobodyServer.h"

namespace testsupport {

namespace {

constexpr const char* Socket = "weston-test";

// Whether a client can connect to the socket yet: weston makes it before it takes clients.
bool Accepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of the zeroed array, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

std::optional<std::string> Weston::Unavailable() {
    return NobodyCannotRun("weston", {"weston", "setpriv"});
}

Weston::Weston(int width, int height, int startTimeoutMs)
    : folder_(std::make_unique<NobodyFolder>("weston")) {
    Start({"--backend=headless-backend.so", "--width=" + std::to_string(width),
           "--height=" + std::to_string(height)},
          {}, startTimeoutMs);
}

Weston::Weston(const OnX& on, int startTimeoutMs)
    : folder_(std::make_unique<NobodyFolder>("weston")) {
    Start({"--backend=x11-backend.so", "--output-count=" + std::to_string(on.Outputs),
           "--width=" + std::to_string(on.Width), "--height=" + std::to_string(on.Height)},
          {{"DISPLAY", on.Display}}, startTimeoutMs);
}

void Weston::Start(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, int startTimeoutMs) {
    // Pixman renders in software, so no GPU is needed, and an idle time of 0 keeps the screen from
    // blanking during a test.
    std::vector<std::string> argv = {"weston", "--use-pixman", std::string("--socket=") + Socket,
                                     "--idle-time=0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Subprocess::Options options;
    options.Argv = AsNobody(argv);
    options.SetEnv = {{"XDG_RUNTIME_DIR", folder_->Runtime()}, {"HOME", folder_->Dir()}};
    // insert keeps keys already there, so the caller's map can add DISPLAY but not replace the
    // runtime folder or HOME.
    options.SetEnv.insert(environment.begin(), environment.end());
    options.UnsetEnv = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
    if (!environment.count("DISPLAY"))
        options.UnsetEnv.push_back("DISPLAY");
    options.StdoutPath = folder_->Dir() + "/log";
    options.StderrPath = folder_->Dir() + "/log";
    server_ = std::make_unique<Subprocess>(options);
    const std::string socket = folder_->Runtime() + "/" + Socket;
    // A process that dies early ends the wait too, so Running is asked again below: an exit at
    // once must count as failure.
    const bool up =
        WaitUntil([&] { return !server_->Running() || Accepts(socket); }, startTimeoutMs, 50);
    if (!up || !server_->Running()) {
        // The log is read while folder_ still exists, and the server is dropped before the throw
        // unwinds the members.
        const std::string log = Log();
        server_.reset();
        throw std::runtime_error("weston did not come up: " + log);
    }
}

Weston::~Weston() = default;

std::map<std::string, std::string> Weston::Environment() const {
    return {{"XDG_RUNTIME_DIR", folder_->Runtime()}, {"WAYLAND_DISPLAY", Socket}};
}

std::string Weston::Log() const {
    return ReadWholeFile(folder_->Dir() + "/log");
}

}  // namespace testsupport
