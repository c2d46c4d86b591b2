/*
 * Plays servers that listen and never accept: the kernel completes a client's connection in the
 * backlog, and whatever the client writes stays unread. One class holds the two sockets of an X
 * display number, the other a single Wayland socket in a temporary folder. Both notice a client by
 * polling the listening sockets without taking the connection. The destructors also unlink the
 * socket files, since closing a socket leaves its path behind.
 */
#include "StalledDisplay.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// A listening socket at `name`; its first byte 0 makes it an abstract one. -1 when taken.
int Listen(const std::string& name) {
    // Close-on-exec keeps the listener out of the programs the tests start.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + strerror(errno));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    // In an abstract name every byte within the length counts, so the length must cover the name
    // exactly and no padding. For a path the zeroed address supplies the terminator. The name must
    // fit in sun_path.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether a connection waits on one of the listening sockets within timeoutMs.
bool ConnectionWaits(pollfd* entries, nfds_t count, int timeoutMs) {
    int ready;
    // A signal starts the wait again with the full timeout. A timeout and a poll error both read
    // as no connection.
    do
        ready = poll(entries, count, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

StalledDisplay::StalledDisplay() {
    // An existing folder makes this fail without consequence. If the folder cannot be made, no
    // path can be bound and the loop runs out into the exception.
    mkdir("/tmp/.X11-unix", 01777);
    for (int number = 7500; number < 7600 && display_.empty(); ++number) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        // A leftover socket file would make bind fail, and a lock file claims the number even
        // without a socket.
        if (access(path.c_str(), F_OK) == 0 ||
            access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            continue;
        abstractFd_ = Listen(std::string(1, '\0') + path);
        if (abstractFd_ < 0)
            continue;
        pathFd_ = Listen(path);
        // Both names must be held for the same number, or a client could reach another server
        // through the one not held. So the abstract socket is given up and the next number tried.
        if (pathFd_ < 0) {
            close(abstractFd_);
            abstractFd_ = -1;
            continue;
        }
        path_ = path;
        // A filled display_ is also what ends the loop, so it is set only once both sockets
        // listen.
        display_ = ":" + std::to_string(number);
    }
    if (display_.empty())
        throw std::runtime_error("no free display number for a stalled display");
}

StalledDisplay::~StalledDisplay() {
    close(abstractFd_);
    close(pathFd_);
    unlink(path_.c_str());
}

bool StalledDisplay::WaitForClient(int timeoutMs) {
    // A listening socket reads as ready once a connection waits on it.
    pollfd entries[] = {{abstractFd_, POLLIN, 0}, {pathFd_, POLLIN, 0}};
    return ConnectionWaits(entries, 2, timeoutMs);
}

StalledCompositor::StalledCompositor() {
    std::string pattern = "/tmp/saver-stalled-compositor-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error(std::string("mkdtemp: ") + strerror(errno));
    dir_ = pattern;
    const std::string path = dir_ + "/" + socket_;
    fd_ = Listen(path);
    if (fd_ < 0) {
        rmdir(dir_.c_str());
        throw std::runtime_error("cannot listen at " + path + ": " + strerror(errno));
    }
}

StalledCompositor::~StalledCompositor() {
    close(fd_);
    unlink((dir_ + "/" + socket_).c_str());
    // rmdir removes only an empty folder, so the socket file has to go first.
    rmdir(dir_.c_str());
}

std::map<std::string, std::string> StalledCompositor::Environment() const {
    return {{"XDG_RUNTIME_DIR", dir_}, {"WAYLAND_DISPLAY", socket_}};
}

bool StalledCompositor::WaitForClient(int timeoutMs) {
    pollfd entries[] = {{fd_, POLLIN, 0}};
    return ConnectionWaits(entries, 1, timeoutMs);
}

}  // namespace testsupport
