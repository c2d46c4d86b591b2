/*
 * Runs an Xvfb server for the lifetime of an object and returns from the constructor once a client
 * has been able to connect. The server gets the write end of a pipe, reports its display number
 * there, and a trial connection then confirms it; both waits share one deadline. Its output goes
 * to a temporary log, which is quoted in the exception if the start fails and removed with the
 * object. DeadDisplay and ScopedEnv help tests that need a display nobody serves or a changed
 * environment variable.
 */
#include "Xvfb.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting forever. Fractions are dropped,
// so 0.9 ms left already counts as the deadline.
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string MakeLogPath() {
    const char* dir = getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/xvfb-log-XXXXXX";
    // mkstemp writes the final name over the X's, so it needs a writable buffer with its
    // terminating null. The file exists from here on and has to be unlinked by whoever holds the
    // path.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0)
        throw std::runtime_error(std::string("Xvfb: mkstemp: ") + strerror(errno));
    close(fd);
    return buffer.data();
}

// Owns one descriptor, with -1 for none. Reset may be called early and again by the destructor
// without closing a number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Reads the display number the server writes once it accepts clients. -1 when the
// server closed the pipe (it died) or the deadline passed.
int ReadDisplayNumber(int fd, Clock::time_point deadline) {
    // The number may arrive in pieces, so text is collected up to the newline: "9" followed by
    // "9\n" gives 99, not 9.
    std::string text;
    for (;;) {
        int left = RemainingMs(deadline);
        if (left == 0)
            return -1;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        char buffer[32];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes means that all copies of the write end are closed, which is how a dead
        // server shows before the deadline.
        if (n <= 0)
            return -1;
        text.append(buffer, static_cast<size_t>(n));
        if (text.find('\n') != std::string::npos) {
            try {
                return std::stoi(text);
            } catch (const std::exception&) {
                return -1;
            }
        }
    }
}

}  // namespace

Xvfb::Xvfb(int width, int height, int depth)
    : Xvfb([&] {
          Options options;
          options.Width = width;
          options.Height = height;
          options.Depth = depth;
          return options;
      }()) {}

// The deadline is set before the server starts, so reading the number and the trial connection
// draw on the same StartTimeoutMs.
Xvfb::Xvfb(const Options& options) : options_(options), logPath_(MakeLogPath()) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.StartTimeoutMs);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Xvfb: pipe: ") + strerror(errno));
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);

    Subprocess::Options run;
    // With -displayfd the server picks a free display number itself, so tests running side by side
    // do not compete for one. Without -noreset it would reset itself when its last client leaves,
    // which the trial connection below does at once.
    run.Argv = {"Xvfb",
                "-displayfd",
                std::to_string(writeEnd.Get()),
                "-screen",
                "0",
                std::to_string(options.Width) + "x" + std::to_string(options.Height) + "x" +
                    std::to_string(options.Depth),
                "-nolisten",
                "tcp",
                "-noreset"};
    run.Argv.insert(run.Argv.end(), options.ExtraArgs.begin(), options.ExtraArgs.end());
    run.KeepFds = {writeEnd.Get()};
    run.StdoutPath = logPath_;
    run.StderrPath = logPath_;
    try {
        // The destructor will not run if this constructor throws, so the log file is removed by
        // hand here and in the failure branch at the end.
        server_ = std::make_unique<Subprocess>(run);
    } catch (...) {
        unlink(logPath_.c_str());
        throw;
    }
    // Our copy of the write end must go, or a dying server would not close the pipe.
    writeEnd.Reset();

    number_ = ReadDisplayNumber(readEnd.Get(), deadline);
    std::string failure;
    if (number_ < 0) {
        failure = server_->Running() ? "did not report a display in time" : "exited at start";
    } else {
        display_ = ":" + std::to_string(number_);
        // The number is written when the server listens; make sure a client gets in.
        bool connected = false;
        // Tries at least once, even if reading the number used up the time.
        do {
            if (::Display* d = XOpenDisplay(display_.c_str())) {
                XCloseDisplay(d);
                connected = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (RemainingMs(deadline) > 0);
        if (!connected)
            failure = "accepts no clients on " + display_;
    }
    if (!failure.empty()) {
        // The order matters: the server is stopped first so that its last output is in the log,
        // and the log is read before the file is unlinked.
        server_->Stop(1000);
        std::string log = Log();
        server_.reset();
        unlink(logPath_.c_str());
        throw std::runtime_error("Xvfb " + failure + "; its output:\n" + log);
    }
}

Xvfb::~Xvfb() {
    if (server_)
        server_->Stop(3000);
    server_.reset();
    unlink(logPath_.c_str());
}

std::string Xvfb::Log() const {
    std::ifstream in(logPath_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DeadDisplay() {
    for (int number = 7700; number < 7900; ++number) {
        const std::string n = std::to_string(number);
        // A number counts as free when neither the server's socket nor its lock file exists, so a
        // server that has left just one of them still rules it out.
        if (access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + n + "-lock").c_str(), F_OK) != 0)
            return ":" + n;
    }
    return ":7899";
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is saved before setenv, which may invalidate the pointer from getenv. An unset
    // variable leaves old_ empty, so the destructor unsets it again instead of making it an empty
    // string. Objects for the same name must end in reverse order to bring back the first value.
    if (const char* old = getenv(name_.c_str()))
        old_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace testsupport
