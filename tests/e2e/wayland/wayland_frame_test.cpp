// Every picture the saver presents reaches the screen, on a compositor that never tells the
// saver when it repaints its surface: wl_surface.frame callbacks are the compositor's to send
// when it draws the surface, and it may hold them back as long as it sees no reason to draw
// (a surface it counts as hidden, a repaint it skips). A relay between the saver and a
// private sway passes everything on but the frame callbacks' done events; the moves of the
// pointer must still show their crosshair and readout.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Deadline.h"
#include "ExpectedPixels.h"
#include "OutputLooks.h"
#include "SaverExit.h"
#include "SaverProcess.h"
#include "ScreenReader.h"
#include "Sway.h"
#include "TempFile.h"
#include "VirtualPointer.h"

namespace {

using testsupport::SaverProcess;
using testsupport::WaitUntil;

constexpr int Width = 1024, Height = 768;
constexpr e2e::Area StatusLine = e2e::StatusLineOn1024x768;
constexpr int ReadyDeadlineMs = 20000;
constexpr int MoveDeadlineMs = 5000;

// One direction of a Wayland connection: bytes and the descriptors that came with them.
struct Chunk {
    std::vector<char> Bytes;
    std::vector<int> Fds;
};

// Reads what the socket has; false when it has closed.
bool Receive(int fd, Chunk& chunk) {
    char bytes[4096];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
    iovec io{bytes, sizeof bytes};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0)
        return false;
    chunk.Bytes.insert(chunk.Bytes.end(), bytes, bytes + got);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const int* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
            chunk.Fds.insert(chunk.Fds.end(), fds, fds + count);
        }
    return true;
}

// Sends `bytes` with `fds` (then closed here); false when the peer has gone. Descriptors go
// with bytes only: without any they wait for the next.
bool Send(int fd, const std::vector<char>& bytes, std::vector<int>& fds) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        iovec io{const_cast<char*>(bytes.data()) + sent, bytes.size() - sent};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        if (!fds.empty()) {
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        const ssize_t put = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (put < 0)
            return false;
        for (int passed : fds)
            close(passed);
        fds.clear();
        sent += static_cast<size_t>(put);
    }
    return true;
}

uint32_t Word(const std::vector<char>& bytes, size_t at) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// A compositor that never sends a frame callback: a relay on a socket of its own in front
// of sway, which drops the done events of the callbacks asked for with wl_surface.frame and
// passes on everything else as it comes. It follows just enough of the requests to know
// those callbacks: the registry, the compositor bound from it, its surfaces, their frames.
class FramelessRelay {
public:
    FramelessRelay(const std::string& path, const std::string& upstream) : path_(path) {
        listener_ = Listen(path);
        upstream_ = upstream;
        if (pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        thread_ = std::thread([this] { Run(); });
    }
    ~FramelessRelay() {
        char byte = 0;
        ssize_t ignored = write(stop_[1], &byte, 1);
        (void)ignored;
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
        close(listener_);
        unlink(path_.c_str());
    }
    FramelessRelay(const FramelessRelay&) = delete;
    FramelessRelay& operator=(const FramelessRelay&) = delete;

private:
    static int Listen(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        unlink(path.c_str());
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 1) != 0)
            throw std::runtime_error("cannot listen on " + path);
        return fd;
    }
    static int Connect(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
        return fd;
    }

    // Notes the objects the client's whole messages in `pending` make.
    void Follow(std::vector<char>& pending) {
        size_t at = 0;
        while (pending.size() - at >= 8) {
            const uint32_t object = Word(pending, at);
            const uint32_t sizeAndOpcode = Word(pending, at + 4);
            const size_t size = sizeAndOpcode >> 16;
            const uint32_t opcode = sizeAndOpcode & 0xFFFF;
            if (size < 8 || pending.size() - at < size)
                break;
            const size_t args = at + 8;
            if (object == 1 && opcode == 1) {  // wl_display.get_registry
                registries_.insert(Word(pending, args));
            } else if (registries_.count(object) && opcode == 0) {  // wl_registry.bind
                const uint32_t length = Word(pending, args + 4);
                const std::string name(pending.data() + args + 8, length ? length - 1 : 0);
                const size_t after = args + 8 + ((length + 3) & ~3u);
                if (name == "wl_compositor")
                    compositors_.insert(Word(pending, after + 4));
            } else if (compositors_.count(object) && opcode == 0) {  // create_surface
                surfaces_.insert(Word(pending, args));
            } else if (surfaces_.count(object) && opcode == 3) {  // wl_surface.frame
                frames_.insert(Word(pending, args));
            }
            at += size;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // The compositor's whole messages in `pending` but the frames' done events, taken out.
    std::vector<char> Filter(std::vector<char>& pending) {
        std::vector<char> out;
        size_t at = 0;
        while (pending.size() - at >= 8) {
            const uint32_t object = Word(pending, at);
            const uint32_t sizeAndOpcode = Word(pending, at + 4);
            const size_t size = sizeAndOpcode >> 16;
            if (size < 8 || pending.size() - at < size)
                break;
            if (object == 1 && (sizeAndOpcode & 0xFFFF) == 1)  // wl_display.delete_id
                frames_.erase(Word(pending, at + 8));
            if (!frames_.count(object))
                out.insert(out.end(), pending.begin() + static_cast<std::ptrdiff_t>(at),
                           pending.begin() + static_cast<std::ptrdiff_t>(at + size));
            at += size;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        return out;
    }

    void Run() {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(waiting, 2, -1) <= 0 || !(waiting[0].revents & POLLIN))
            return;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = Connect(upstream_);
        if (client >= 0 && server >= 0)
            Relay(client, server);
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
    }

    void Relay(int client, int server) {
        Chunk fromClient, fromServer;
        for (;;) {
            pollfd ready[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(ready, 3, -1) < 0 || ready[2].revents)
                return;
            if (ready[0].revents) {
                Chunk chunk;
                if (!Receive(client, chunk))
                    return;
                fromClient.Bytes.insert(fromClient.Bytes.end(), chunk.Bytes.begin(),
                                        chunk.Bytes.end());
                Follow(fromClient.Bytes);
                if (!Send(server, chunk.Bytes, chunk.Fds))
                    return;
            }
            if (ready[1].revents) {
                if (!Receive(server, fromServer))
                    return;
                const std::vector<char> out = Filter(fromServer.Bytes);
                if (!Send(client, out, fromServer.Fds))
                    return;
            }
        }
    }

    std::string path_;
    std::string upstream_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::set<uint32_t> registries_, compositors_, surfaces_, frames_;
    std::thread thread_;
};

std::optional<testsupport::Shot> Look(const testsupport::Sway& sway) {
    return e2e::Look(sway, "HEADLESS-1");
}

bool ShowsTheCrosshairAt(const testsupport::Shot& shot, e2e::PointerMove at) {
    return shot.Width == Width && shot.Height == Height &&
           e2e::ShowsTheCrosshairLinesAt(shot, at.X, at.Y);
}

TEST(FramelessCompositorTest, EveryMoveShowsItsCrosshairAndReadout) {
    if (auto why = testsupport::Sway::Unavailable())
        GTEST_SKIP() << *why;
    testsupport::Sway sway({{Width, Height}});
    testsupport::VirtualPointer pointer(sway.Environment(), Width, Height);
    pointer.MoveTo(Width / 2, Height / 2);

    std::map<std::string, std::string> environment = sway.Environment();
    const std::string upstream =
        environment["XDG_RUNTIME_DIR"] + "/" + environment["WAYLAND_DISPLAY"];
    testsupport::TempFile place{"saver-frameless"};
    const std::string socket = place.Path() + ".socket";
    FramelessRelay relay(socket, upstream);
    // An absolute WAYLAND_DISPLAY names the socket itself.
    environment["WAYLAND_DISPLAY"] = socket;

    SaverProcess saver(SaverProcess::OnCompositor(SAVER_EXECUTABLE, environment));
    // The status line's silver text in its place, on an output of the width asked for.
    constexpr e2e::StatusLineRule up{.Width = Width};
    ASSERT_TRUE(e2e::WaitForSaver(sway, "HEADLESS-1", "", up, ReadyDeadlineMs, 20))
        << saver.Describe() << "\n"
        << saver.Errors();

    const e2e::ScreenReader main = e2e::OnOutput(sway, "HEADLESS-1");
    for (const e2e::PointerMove at :
         {e2e::PointerMove{900, 650}, e2e::PointerMove{850, 600}, e2e::PointerMove{900, 620}}) {
        SCOPED_TRACE("the pointer at " + std::to_string(at.X) + "," + std::to_string(at.Y));
        pointer.MoveTo(at.X, at.Y);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto shot = Look(sway);
                return shot && ShowsTheCrosshairAt(*shot, at);
            },
            MoveDeadlineMs, 20))
            << "the crosshair of the move is not shown";
        EXPECT_TRUE(e2e::Shows(main, StatusLine, e2e::DesignedReadout(at, Height)));
    }
    saver.Signal(SIGTERM);
    EXPECT_EQ(testsupport::SaverExitCode(saver), 0);
}

}  // namespace
