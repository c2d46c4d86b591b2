// The saver as a display mode of the real xscreensaver daemon on a private Xvfb: a home of
// its own whose ~/.xscreensaver runs only this saver, the daemon blanking on
// `xscreensaver-command -activate`, the saver's pictures and status line on the screen, and
// the saver gone again on `-deactivate`. The daemon runs no display mode as root, so as
// root the test runs it, and its commands, as the unprivileged user nobody.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Deadline.h"
#include "ScreenReader.h"
#include "Subprocess.h"
#include "TempFile.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Subprocess;
using testsupport::WaitUntil;

constexpr int Width = 1024, Height = 768;
constexpr uid_t Nobody = 65534;

bool OnPath(const std::string& program) {
    const char* path = getenv("PATH");
    const std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start &&
            access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Whether a process's environment (NUL-separated) holds that entry, or a variable with
// that name when the entry ends in '='.
bool HasEntry(const std::string& environment, const std::string& entry) {
    const std::string wanted = entry.back() == '=' ? entry : entry + '\0';
    return environment.rfind(wanted, 0) == 0 ||
           environment.find('\0' + wanted) != std::string::npos;
}

// The processes running the built saver in a window handed over on this display: by
// executable, and by XSCREENSAVER_WINDOW and DISPLAY in their environment (other tests
// may run the saver at the same time on displays of their own).
std::vector<pid_t> HostedSavers(const std::string& display) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid <= 0)
            continue;
        std::error_code ignored;
        if (fs::read_symlink(entry.path() / "exe", ignored) != fs::path(SAVER_EXECUTABLE))
            continue;
        const std::string environment = ReadFile((entry.path() / "environ").string());
        // The daemon names the screen too.
        if (HasEntry(environment, "XSCREENSAVER_WINDOW=") &&
            (HasEntry(environment, "DISPLAY=" + display) ||
             HasEntry(environment, "DISPLAY=" + display + ".0")))
            found.push_back(pid);
    }
    return found;
}

// A process that has ended, or is only waiting to be reaped.
bool Gone(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') != std::string::npos;
    return true;
}

class XscreensaverDaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"xscreensaver", "xscreensaver-command"})
            if (!OnPath(program))
                GTEST_SKIP() << program
                             << " is not installed: the test needs the xscreensaver daemon "
                                "(Debian package xscreensaver)";
        if (geteuid() == 0) {
            asUser = {"setpriv", "--reuid=" + std::to_string(Nobody),
                      "--regid=" + std::to_string(Nobody), "--clear-groups"};
            // The daemon's user must reach the built saver: every folder on its path open
            // to others.
            if (Run({"test", "-x", SAVER_EXECUTABLE}) != 0)
                GTEST_SKIP() << "the user nobody cannot run " << SAVER_EXECUTABLE
                             << ": give others read and search rights on its folders";
        }
        char pattern[] = "/tmp/saver-daemon-home-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        home = pattern;
        WriteSettings();
        if (geteuid() == 0) {
            ASSERT_EQ(chown(home.c_str(), Nobody, Nobody), 0);
            ASSERT_EQ(chown((home / ".xscreensaver").c_str(), Nobody, Nobody), 0);
        }
        // The unprivileged user's clients connect without the server's cookie.
        testsupport::Xvfb::Options options;
        options.Width = Width;
        options.Height = Height;
        options.ExtraArgs = {"-ac"};
        xvfb = std::make_unique<testsupport::Xvfb>(options);
        x = std::make_unique<testsupport::XClient>(xvfb->Display());
    }

    void TearDown() override {
        if (daemon && daemon->Running()) {
            Run({"xscreensaver-command", "-exit"});
            if (!daemon->Wait(10000))
                daemon->Stop();
        }
        std::error_code ignored;
        if (!home.empty())
            fs::remove_all(home, ignored);
    }

    // Only this saver, with `--root` as its display-mode description gives it, as soon as
    // asked; no lock, no fade, no splash, no change of mode while it runs.
    void WriteSettings() {
        std::ofstream settings(home / ".xscreensaver");
        settings << "mode:\t\tone\n"
                    "selected:\t0\n"
                    "lock:\t\tFalse\n"
                    "fade:\t\tFalse\n"
                    "unfade:\t\tFalse\n"
                    "splash:\t\tFalse\n"
                    "timeout:\t0:30:00\n"
                    "cycle:\t\t0:00:00\n"
                    "dpmsEnabled:\tFalse\n"
                    "verbose:\tTrue\n"
                    "programs:\t\\\n"
                    "\t\t"
                 << SAVER_EXECUTABLE << " --root\t\\n\\\n\n";
    }

    // The environment of everything the daemon starts, the saver included: a leak report
    // of the saver's at its SIGTERM would only go to the daemon's log.
    std::map<std::string, std::string> Environment() const {
        return {{"HOME", home.string()},
                {"DISPLAY", xvfb ? xvfb->Display() : ""},
                {"ASAN_OPTIONS", "detect_leaks=0"}};
    }

    std::vector<std::string> AsUser(std::vector<std::string> command) const {
        command.insert(command.begin(), asUser.begin(), asUser.end());
        return command;
    }

    // Runs a command as the daemon's user to its end (within 20 s); its exit code, -1 if
    // it did not end.
    int Run(const std::vector<std::string>& command) {
        Subprocess::Options options;
        options.Argv = AsUser(command);
        options.SetEnv = Environment();
        options.UnsetEnv = {"XAUTHORITY", "LSAN_OPTIONS"};
        options.StdoutPath = "/dev/null";
        options.StderrPath = "/dev/null";
        Subprocess child(options);
        const auto status = child.Wait(20000);
        if (!status)
            child.Stop();
        return status && status->Exited ? status->Code : -1;
    }

    void StartDaemon() {
        logPath = (home / "daemon.log").string();
        Subprocess::Options options;
        options.Argv = AsUser({"xscreensaver", "--no-splash", "--verbose"});
        options.SetEnv = Environment();
        options.UnsetEnv = {"XAUTHORITY", "LSAN_OPTIONS"};
        options.StdoutPath = logPath;
        options.StderrPath = logPath;
        daemon = std::make_unique<Subprocess>(options);
    }

    bool PicturesAndStatusLineShow() {
        const e2e::ScreenReader read = e2e::ShownOn(*x);
        for (const e2e::Area& a : e2e::FrameAreas)
            if (!e2e::Lit(read(a)))
                return false;
        return e2e::StatusLineLaidOutFor(read, Width, Height);
    }

    std::vector<std::string> asUser;
    fs::path home;
    std::string logPath;
    std::unique_ptr<testsupport::Xvfb> xvfb;
    std::unique_ptr<testsupport::XClient> x;
    std::unique_ptr<Subprocess> daemon;
};

TEST_F(XscreensaverDaemonTest, ActivateShowsTheSaverAndDeactivateEndsIt) {
    StartDaemon();
    // The daemon answers commands once it has set itself up on the display.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Run({"xscreensaver-command", "-version"}) == 0;
        },
        30000, 200))
        << "the daemon did not come up:\n"
        << ReadFile(logPath);
    ASSERT_TRUE(HostedSavers(xvfb->Display()).empty()) << "a saver runs before the screen blanks";

    ASSERT_EQ(Run({"xscreensaver-command", "-activate"}), 0);
    std::vector<pid_t> savers;
    EXPECT_TRUE(WaitUntil([&] { return !(savers = HostedSavers(xvfb->Display())).empty(); }, 20000))
        << "the daemon did not start the saver:\n"
        << ReadFile(logPath);
    EXPECT_TRUE(WaitUntil([&] { return PicturesAndStatusLineShow(); }, 20000))
        << "the pictures and the status line did not show: "
        << e2e::StatusLineLaidOutFor(e2e::ShownOn(*x), Width, Height).message() << "\n"
        << ReadFile(logPath);
    EXPECT_EQ(savers.size(), 1u);
    // In the daemon's window, not in one of its own over it.
    EXPECT_FALSE(x->FindTopLevel("TavroSaver01", false)) << "the saver opened its own window";

    ASSERT_EQ(Run({"xscreensaver-command", "-deactivate"}), 0);
    for (pid_t saver : savers)
        EXPECT_TRUE(WaitUntil([&] { return Gone(saver); }, 15000))
            << "the saver " << saver << " still runs after -deactivate";
    EXPECT_TRUE(HostedSavers(xvfb->Display()).empty());
    EXPECT_TRUE(WaitUntil([&] { return !PicturesAndStatusLineShow(); }, 10000))
        << "the saver's pictures stayed on the screen";

    ASSERT_EQ(Run({"xscreensaver-command", "-exit"}), 0);
    const auto status = daemon->Wait(15000);
    EXPECT_TRUE(status) << "the daemon did not end on -exit";
}

}  // namespace
