/*
 * Starts a child with fork and execve, and tracks it until its exit status has been collected.
 * Everything that allocates is prepared before the fork, and the child reports a failed start
 * through a close-on-exec pipe, so the constructor either throws or leaves a started program.
 * Afterwards all waiting goes through Reap, which stores the status once in status_. Running,
 * Wait, Signal and Stop rely on that stored status to avoid touching a process id that is no
 * longer the child's.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Done in the parent because execve does no search of its own. It uses the parent's PATH, even
// when SetEnv gives the child another.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    // The <= lets a trailing colon count as an empty entry: for "/bin:" the second round begins at
    // 5, the string's size, and yields "", which means the current folder.
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    throw std::runtime_error("Subprocess: program not found in PATH: " + name);
}

// An inherited variable that SetEnv names is dropped before the new value is appended, so the
// child sees it once. A name in both SetEnv and UnsetEnv ends up set.
std::vector<std::string> BuildEnvironment(const Subprocess::Options& options) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool dropped = options.SetEnv.count(name) != 0;
        for (const std::string& unset : options.UnsetEnv)
            dropped = dropped || unset == name;
        if (!dropped)
            env.push_back(entry);
    }
    for (const auto& [name, value] : options.SetEnv)
        env.push_back(name + "=" + value);
    return env;
}

// The pointers refer to the strings' own buffers, so `strings` must stay alive and unchanged until
// execve. The closing null pointer is the end mark execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls are allowed: no allocation here.
[[noreturn]] void ChildFail(int reportFd) {
    // Saved first, since write may change errno.
    int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof err);
    (void)ignored;
    // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers, which are copies of
    // the parent's here.
    _exit(127);
}

void Redirect(const char* path, int targetFd, int reportFd) {
    if (!path)
        return;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        ChildFail(reportFd);
    // If the target descriptor was closed, open may return that very number; closing it then would
    // undo the redirection.
    if (fd != targetFd) {
        if (dup2(fd, targetFd) < 0)
            ChildFail(reportFd);
        close(fd);
    }
}

}  // namespace

std::string ExitStatus::ToString() const {
    if (Exited)
        return "exited with code " + std::to_string(Code);
    return std::string("killed by signal ") + std::to_string(Signal) + " (" + strsignal(Signal) +
           ")";
}

Subprocess::Subprocess(const Options& options) : argv_(options.Argv) {
    if (argv_.empty())
        throw std::invalid_argument("Subprocess: empty command line");
    std::string program = FindProgram(argv_[0]);
    // A copy, because execve takes pointers to non-const characters, while argv_ is kept for
    // Describe.
    std::vector<std::string> args = argv_;
    std::vector<std::string> env = BuildEnvironment(options);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const char* stdoutPath = options.StdoutPath.empty() ? nullptr : options.StdoutPath.c_str();
    const char* stderrPath = options.StderrPath.empty() ? nullptr : options.StderrPath.c_str();
    const bool oneLog = stdoutPath && stderrPath && options.StdoutPath == options.StderrPath;
    // Taken before the fork so the child can tell whether its parent is still there.
    const pid_t parent = getpid();

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    // Close-on-exec makes success visible: the read below gets end of file when execve replaces
    // the child, and an errno value when it fails.
    if (pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Subprocess: pipe: ") + strerror(errno));

    pid_ = fork();
    if (pid_ < 0) {
        int err = errno;
        close(report[0]);
        close(report[1]);
        throw std::runtime_error(std::string("Subprocess: fork: ") + strerror(err));
    }
    if (pid_ == 0) {
        close(report[0]);
        if (options.DieWithParent) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A parent that ended before prctl took effect sends no death signal, so the child
            // checks for a changed parent and leaves.
            if (getppid() != parent)
                _exit(127);
        }
        // A clean signal state: nothing blocked, nothing ignored that matters to servers.
        sigset_t none;
        // Blocked and ignored signals survive exec. If SIGTERM stayed blocked or ignored, Stop
        // would have to wait out its grace period and use SIGKILL.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        // The flag is cleared in the child's own descriptor table, so the parent's descriptors
        // stay close-on-exec for other children.
        for (int fd : options.KeepFds) {
            int flags = fcntl(fd, F_GETFD);
            if (flags < 0 || fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) < 0)
                ChildFail(report[1]);
        }
        Redirect(stdoutPath, STDOUT_FILENO, report[1]);
        // One file for both shares one open file, and with it one offset: opened twice, each
        // stream would write over the other's lines.
        if (oneLog) {
            if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
                ChildFail(report[1]);
        } else {
            Redirect(stderrPath, STDERR_FILENO, report[1]);
        }
        // Returns only on failure, with errno set for ChildFail.
        execve(program.c_str(), argp.data(), envp.data());
        ChildFail(report[1]);
    }

    // While the parent held this end open, the read would never see end of file after a successful
    // exec.
    close(report[1]);
    int childErrno = 0;
    ssize_t n;
    do {
        n = read(report[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // A complete errno means the child is exiting without having run the program, so it is reaped
    // here to leave no zombie. End of file gives 0 and counts as started.
    if (n == static_cast<ssize_t>(sizeof childErrno)) {
        Reap(true);
        pid_ = -1;
        throw std::runtime_error("Subprocess: cannot start " + program + ": " +
                                 strerror(childErrno));
    }
}

Subprocess::~Subprocess() {
    if (pid_ > 0)
        Stop();
}

// True means the child has ended or there is none, false that it still runs. Once waitpid has
// collected the child, the system may reuse its id, so a stored status ends every later call
// before waitpid.
bool Subprocess::Reap(bool block) {
    if (status_)
        return true;
    if (pid_ <= 0)
        return true;
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // Only the non-blocking call returns 0, for a child that has not ended.
    if (r == 0)
        return false;
    ExitStatus status;
    if (r < 0) {
        // Someone else reaped it (or it was never ours): report it as gone.
        status.Exited = true;
        status.Code = -1;
    } else if (WIFEXITED(raw)) {
        status.Exited = true;
        status.Code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.Signal = WTERMSIG(raw);
    }
    status_ = status;
    return true;
}

bool Subprocess::Running() {
    return !Reap(false);
}

// Polls every 5 ms. The child is checked before the deadline, so a timeout of 0 still notices one
// that has already ended.
std::optional<ExitStatus> Subprocess::Wait(int timeoutMs) {
    if (timeoutMs < 0) {
        Reap(true);
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (Reap(false))
            return status_;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Subprocess::Signal(int sig) {
    // With a status stored, the id may already belong to another process.
    if (pid_ > 0 && !status_)
        kill(pid_, sig);
}

// Can be called repeatedly: an ended child gets no signal and its stored status is returned. A
// negative graceMs waits without limit after SIGTERM, because Wait does.
ExitStatus Subprocess::Stop(int graceMs) {
    if (pid_ <= 0)
        return status_.value_or(ExitStatus{});
    if (!Reap(false)) {
        kill(pid_, SIGTERM);
        if (!Wait(graceMs)) {
            kill(pid_, SIGKILL);
            Reap(true);
        }
    }
    return *status_;
}

std::string Subprocess::Describe() const {
    std::string text;
    for (const std::string& arg : argv_) {
        if (!text.empty())
            text += ' ';
        text += arg;
    }
    if (pid_ > 0)
        text += " (pid " + std::to_string(pid_) + ")";
    return text;
}

}  // namespace testsupport
