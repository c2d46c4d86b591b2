#include "Kwin.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Deadline.h"
#include "NobodyBus.h"
#include "NobodyServer.h"

namespace testsupport {

namespace {

constexpr const char* Socket = "kwin-test";
constexpr const char* Binary = "/usr/bin/kwin_wayland";
constexpr const char* ScreenShot = "org.kde.KWin.ScreenShot2";
// A screenshot of a large output in software takes a while on a loaded machine.
constexpr int ScreenshotDeadlineMs = 10000;
constexpr int InputDeadlineMs = 10000;
// QImage::Format_ARGB32 and its premultiplied and opaque kinds, which kwin sends as they are
// in memory: 0xAARRGGBB words.
constexpr uint32_t Rgb32 = 4, Argb32 = 5, Argb32Premultiplied = 6;

// A plain copy, readable and runnable by nobody: file capabilities stay behind, and the copy
// lies where nobody reaches it whatever the folder of the original.
void CopyExecutable(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    if (!in || !out)
        throw std::runtime_error("cannot copy " + from);
    out.close();
    chmod(to.c_str(), 0755);
}

// Waits until `fd` may be read or the deadline `end` has passed; false then.
bool Readable(int fd, std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    pollfd wait = {fd, POLLIN, 0};
    return left > 0 && poll(&wait, 1, static_cast<int>(left)) > 0;
}

// The whole of what kwin writes into the pipe until it closes its end, or an error once the
// deadline has passed.
std::string ReadToEnd(int fd, int deadlineMs) {
    std::string data;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    char chunk[1 << 16];
    for (;;) {
        if (!Readable(fd, end))
            throw std::runtime_error("kwin's screenshot did not arrive in time");
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0)
            throw std::runtime_error("cannot read kwin's screenshot");
        if (got == 0)
            return data;
        data.append(chunk, static_cast<size_t>(got));
    }
}

// One line, without its end, or nothing when none came whole before the deadline.
std::optional<std::string> ReadLine(int fd, int deadlineMs) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    char c;
    while (Readable(fd, end) && read(fd, &c, 1) == 1) {
        if (c == '\n')
            return line;
        line += c;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Kwin::Unavailable() {
    return NobodyCannotRun("kwin_wayland", {"kwin_wayland", "dbus-daemon", "setpriv"});
}

std::optional<std::string> Kwin::InputUnavailable() {
#ifdef SAVER_KWIN_FAKE_INPUT
    return std::nullopt;
#else
    return std::string("the fake-input client was not built (plasma-wayland-protocols missing)");
#endif
}

Kwin::Kwin(int width, int height, int outputs, double scale, int startTimeoutMs)
    : folder_(std::make_unique<NobodyFolder>("kwin")) {
    const std::string copy = folder_->Dir() + "/kwin_wayland";
    CopyExecutable(Binary, copy);
#ifdef SAVER_KWIN_FAKE_INPUT
    fakeInput_ = folder_->Dir() + "/kwin-fake-input";
    CopyExecutable(SAVER_KWIN_FAKE_INPUT, fakeInput_);
#endif
    // A bus of its own, stopped after kwin: under dbus-run-session kwin outlives the
    // session's end when the test stops it.
    bus_ = std::make_unique<NobodyBus>(*folder_, startTimeoutMs);
    Subprocess::Options options;
    std::ostringstream scaleText;
    scaleText << scale;
    options.Argv = AsNobody({copy, "--virtual", "--width", std::to_string(width), "--height",
                             std::to_string(height), "--scale", scaleText.str(), "--output-count",
                             std::to_string(outputs), "--socket", Socket, "--no-lockscreen",
                             "--no-global-shortcuts", "--no-kactivities"});
    // Its settings go to a home of nobody's own. Both switches hold for this kwin alone: fake
    // input for clients of its own user whose executable it can read, and screenshots for any
    // caller on its bus.
    options.SetEnv = {{"XDG_RUNTIME_DIR", folder_->Runtime()},
                      {"HOME", folder_->Runtime()},
                      {"DBUS_SESSION_BUS_ADDRESS", bus_->Address()},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"},
                      {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                      {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}};
    options.UnsetEnv = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"};
    options.StdoutPath = folder_->Dir() + "/log";
    options.StderrPath = folder_->Dir() + "/log";
    server_ = std::make_unique<Subprocess>(options);

    try {
        client_ = bus_->Join("kwin");
    } catch (...) {
        server_.reset();
        throw;
    }
    // Up once its socket is there and its screenshots come (its effects load after the
    // socket).
    const std::string socket = folder_->Runtime() + "/" + Socket;
    std::string lastError;
    const bool up = WaitUntil(
        [&] {
            if (!server_->Running())
                return true;
            if (access(socket.c_str(), F_OK) != 0)
                return false;
            try {
                Screenshot("Virtual-0");
                return true;
            } catch (const std::runtime_error& failure) {
                lastError = failure.what();
                return false;
            }
        },
        startTimeoutMs, 50);
    if (!up || !server_->Running()) {
        const std::string log = Log();
        sd_bus_flush_close_unref(client_);
        client_ = nullptr;
        server_.reset();
        throw std::runtime_error("kwin did not come up: " + lastError + "\n" + log);
    }
    if (!InputUnavailable()) {
        try {
            StartInput(startTimeoutMs);
        } catch (...) {
            Release();
            throw;
        }
    }
}

void Kwin::Release() {
    if (pointer_ >= 0)
        close(pointer_);
    pointer_ = -1;
    input_.reset();
    if (client_)
        sd_bus_flush_close_unref(client_);
    client_ = nullptr;
    server_.reset();
    bus_.reset();
}

Kwin::~Kwin() {
    Release();
}

std::map<std::string, std::string> Kwin::Environment() const {
    return {{"XDG_RUNTIME_DIR", folder_->Runtime()}, {"WAYLAND_DISPLAY", Socket}};
}

void Kwin::MoveTo(int x, int y) {
    Drive("move " + std::to_string(x) + " " + std::to_string(y));
}

void Kwin::Click(uint32_t button) {
    Drive("button " + std::to_string(button));
}

void Kwin::ReplugPointer(int deadlineMs) {
    if (auto why = InputUnavailable())
        throw std::runtime_error(*why);
    if (pointer_ >= 0)
        close(pointer_);
    pointer_ = -1;
    input_.reset();
    StartInput(deadlineMs);
}

// The pointer's program runs as long as kwin does, as kwin's seat has a pointer only while
// a device is there: a client started later binds it at once, as it binds a desktop's mouse.
void Kwin::StartInput(int deadlineMs) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("no socket for kwin's pointer");
    pointer_ = ends[0];
    Subprocess::Options options;
    options.Argv = AsNobody({fakeInput_, std::to_string(ends[1])});
    options.KeepFds = {ends[1]};
    options.SetEnv = Environment();
    options.StderrPath = folder_->Dir() + "/input.log";
    try {
        input_ = std::make_unique<Subprocess>(options);
    } catch (...) {
        close(ends[1]);
        throw;
    }
    close(ends[1]);
    const auto ready = ReadLine(pointer_, deadlineMs);
    if (!ready || *ready != "ready")
        throw std::runtime_error("kwin gave our pointer no fake input: " +
                                 ReadWholeFile(folder_->Dir() + "/input.log"));
}

void Kwin::Drive(const std::string& action) {
    if (auto why = InputUnavailable())
        throw std::runtime_error(*why);
    const std::string line = action + "\n";
    std::optional<std::string> reply;
    // A program that has gone is an error here, not a SIGPIPE.
    if (send(pointer_, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size()))
        reply = ReadLine(pointer_, InputDeadlineMs);
    if (!reply || *reply != "ok")
        throw std::runtime_error("kwin's pointer did not follow \"" + action +
                                 "\": " + (reply ? *reply : std::string("no answer in time")) +
                                 " " + ReadWholeFile(folder_->Dir() + "/input.log"));
}

Shot Kwin::Screenshot(const std::string& output) const {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for kwin's screenshot");
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error detail = SD_BUS_ERROR_NULL;
    int error = sd_bus_message_new_method_call(
        client_, &call, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", ScreenShot, "CaptureScreen");
    // Real pixels, as a user sees them, whatever the output's scale.
    if (error >= 0)
        error = sd_bus_message_append(call, "sa{sv}h", output.c_str(), 1, "native-resolution", "b",
                                      1, fds[1]);
    if (error >= 0)
        error = sd_bus_call(client_, call, static_cast<uint64_t>(ScreenshotDeadlineMs) * 1000,
                            &detail, &reply);
    sd_bus_message_unref(call);
    close(fds[1]);
    uint32_t width = 0, height = 0, stride = 0, format = 0;
    if (error >= 0)
        error = sd_bus_message_enter_container(reply, 'a', "{sv}");
    while (error >= 0 && sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        error = sd_bus_message_read(reply, "s", &key);
        uint32_t* field = nullptr;
        if (error >= 0)
            field = std::strcmp(key, "width") == 0    ? &width
                    : std::strcmp(key, "height") == 0 ? &height
                    : std::strcmp(key, "stride") == 0 ? &stride
                    : std::strcmp(key, "format") == 0 ? &format
                                                      : nullptr;
        if (error >= 0)
            error = field ? sd_bus_message_read(reply, "v", "u", field)
                          : sd_bus_message_skip(reply, "v");
        if (error >= 0)
            error = sd_bus_message_exit_container(reply);
    }
    sd_bus_message_unref(reply);
    const std::string failure =
        error < 0 ? BusFailure("kwin gave no screenshot of " + output, error, &detail)
                  : std::string();
    sd_bus_error_free(&detail);
    if (!failure.empty()) {
        close(fds[0]);
        throw std::runtime_error(failure);
    }
    std::string data;
    try {
        data = ReadToEnd(fds[0], ScreenshotDeadlineMs);
    } catch (...) {
        close(fds[0]);
        throw;
    }
    close(fds[0]);
    if (format != Rgb32 && format != Argb32 && format != Argb32Premultiplied)
        throw std::runtime_error("kwin's screenshot is in format " + std::to_string(format));
    if (width == 0 || stride < width * 4 || data.size() < static_cast<size_t>(stride) * height)
        throw std::runtime_error("kwin's screenshot is short");
    Shot shot;
    shot.Width = static_cast<int>(width);
    shot.Height = static_cast<int>(height);
    shot.Pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t word;
            std::memcpy(&word, data.data() + static_cast<size_t>(y) * stride + x * 4, 4);
            shot.Pixels[static_cast<size_t>(y) * width + x] = word & 0xFFFFFF;
        }
    return shot;
}

std::string Kwin::Log() const {
    return ReadWholeFile(folder_->Dir() + "/log");
}

}  // namespace testsupport
