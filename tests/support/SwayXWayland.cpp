/*
 * Starts a headless sway as nobody and learns the name of its X display through a file. The
 * constructor writes a config whose startup command admits root to the X server and then publishes
 * DISPLAY, and waits until that file appears or sway exits. The folder holds the config, the log
 * and that file, so it is removed only after the process has been stopped.
 */
#include "SwayXWayland.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Deadline.h"

namespace testsupport {

namespace {

// A file that cannot be opened reads as empty, so the constructor treats a missing display file
// like an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OnPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the first round takes 0 to 8 and the second 9 to 13; start is then 14,
    // past the size, and the loop ends.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos)
            end = rest.size();
        if (access((rest.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

SwayXWayland::SwayXWayland(int timeoutMs) {
    for (const char* program : {"sway", "Xwayland", "xhost", "setpriv"})
        if (!OnPath(program))
            throw Unavailable(std::string(program) + " is not installed");
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        throw Unavailable("there is no user nobody to run sway as");

    char pattern[] = "/tmp/sway-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw Unavailable("cannot make a runtime folder for sway");
    folder_ = pattern;
    // The folder is sway's runtime folder: its owner's alone.
    if (chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        std::filesystem::remove_all(folder_);
        throw Unavailable("cannot hand the runtime folder to nobody (not root?)");
    }
    const std::string config = folder_ + "/config";
    // The command fills a .part file and renames it, because the wait below only looks for
    // existence and could otherwise read a half-written name.
    const std::string displayFile = folder_ + "/display";
    {
        std::ofstream out(config);
        // sway's own DISPLAY is its XWayland's once that listens; written only after our
        // user may connect.
        out << "xwayland enable\n"
            << "exec sh -c 'xhost +si:localuser:root >/dev/null && echo \"$DISPLAY\" > "
            << displayFile << ".part && mv " << displayFile << ".part " << displayFile << "'\n";
    }
    // We create the config as our own user, and a strict umask would keep nobody from reading it.
    chmod(config.c_str(), 0644);

    Subprocess::Options options;
    options.Argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sway", "-c",
                    config};
    options.SetEnv = {{"XDG_RUNTIME_DIR", folder_},
                      {"WLR_BACKENDS", "headless"},
                      {"WLR_RENDERER", "pixman"},
                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                      {"HOME", folder_}};
    options.UnsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"};
    options.StdoutPath = folder_ + "/log";
    options.StderrPath = folder_ + "/log";
    process_ = std::make_unique<Subprocess>(options);
    WaitUntil([&] { return access(displayFile.c_str(), F_OK) == 0 || !process_->Running(); },
              timeoutMs);
    std::string display = ReadFile(displayFile);
    while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
        display.pop_back();
    if (display.empty()) {
        // The destructor does not run when a constructor throws, so the cleanup is done here, with
        // the log read before its folder goes.
        const std::string log = ReadFile(folder_ + "/log");
        process_->Stop(2000);
        process_.reset();
        std::filesystem::remove_all(folder_);
        throw Unavailable("sway did not start its XWayland; its output:\n" + log);
    }
    display_ = display;
}

SwayXWayland::~SwayXWayland() {
    if (process_)
        process_->Stop(3000);
    process_.reset();
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace testsupport
