#include "Sway.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Deadline.h"

namespace testsupport {

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void RemoveTree(const std::string& dir) {
    if (!dir.empty())
        std::system(("rm -rf '" + dir + "'").c_str());
}

// A binary PPM (P6, 8 bits a channel) as grim writes it.
Shot ParsePpm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255)
        throw std::runtime_error("grim wrote no 8-bit PPM");
    const size_t start = static_cast<size_t>(in.tellg());
    if (data.size() < start + static_cast<size_t>(width) * height * 3)
        throw std::runtime_error("grim's PPM is short");
    Shot shot;
    shot.Width = width;
    shot.Height = height;
    shot.Pixels.resize(static_cast<size_t>(width) * height);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + start);
    for (size_t i = 0; i < shot.Pixels.size(); ++i)
        shot.Pixels[i] =
            static_cast<uint32_t>(bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
    return shot;
}

}  // namespace

int Shot::Count(uint32_t color, int left, int top, int width, int height) const {
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            count += At(x, y) == color;
    return count;
}

std::optional<std::string> Sway::Unavailable(bool xwayland) {
    const std::vector<const char*> programs =
        xwayland ? std::vector<const char*>{"sway", "setpriv", "Xwayland", "xhost"}
                 : std::vector<const char*>{"sway", "setpriv", "grim"};
    for (const char* program : programs)
        if (!OnPath(program))
            return std::string(program) + " is not installed";
    if (geteuid() != 0)
        return std::string("sway is started as nobody, which needs root");
    if (!getpwnam("nobody"))
        return std::string("there is no user nobody to run sway as");
    return std::nullopt;
}

Sway::Sway(const Options& options) {
    char pattern[] = "/tmp/sway-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a folder for sway");
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);
    runtimeDir_ = dir_ + "/runtime";
    const passwd* nobody = getpwnam("nobody");
    if (mkdir(runtimeDir_.c_str(), 0700) != 0 || !nobody ||
        chown(runtimeDir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        RemoveTree(dir_);
        throw std::runtime_error("cannot make sway's runtime folder");
    }

    std::ofstream config(dir_ + "/config");
    int left = 0;
    for (size_t i = 0; i < options.Outputs.size(); ++i) {
        config << "output HEADLESS-" << i + 1 << " resolution " << options.Outputs[i].first << "x"
               << options.Outputs[i].second << " position " << left << " 0\n";
        left += options.Outputs[i].first;
    }
    // In the runtime folder, which is nobody's to write in.
    const std::string displayFile = runtimeDir_ + "/display";
    if (options.XWayland) {
        // sway's own DISPLAY is its XWayland's once that listens; written only after our
        // user may connect.
        config << "xwayland enable\n"
               << "exec sh -c 'xhost +si:localuser:root >/dev/null && echo \"$DISPLAY\" > "
               << displayFile << ".part && mv " << displayFile << ".part " << displayFile << "'\n";
    } else {
        config << "xwayland disable\n";
    }
    for (const std::string& line : options.Config)
        config << line << "\n";
    config.close();

    const size_t outputs = std::max<size_t>(options.Outputs.size(), 1);
    Subprocess::Options process;
    process.Argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sway",
                    "-c",      dir_ + "/config"};
    process.SetEnv = {{"XDG_RUNTIME_DIR", runtimeDir_},
                      {"WLR_BACKENDS", "headless"},
                      {"WLR_RENDERER", "pixman"},
                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                      {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)},
                      {"HOME", dir_}};
    process.UnsetEnv = {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"};
    process.StdoutPath = dir_ + "/log";
    process.StderrPath = dir_ + "/log";
    server_ = std::make_unique<Subprocess>(process);

    const std::string last = "HEADLESS-" + std::to_string(outputs);
    const bool up = WaitUntil(
        [&] { return !server_->Running() || Ready(last, options.XWayland ? displayFile : ""); },
        options.StartTimeoutMs, 50);
    if (!up || !server_->Running()) {
        const std::string log = Log();
        server_.reset();
        RemoveTree(dir_);
        throw std::runtime_error("sway did not come up: " + log);
    }
}

// Ready once its socket is there and, with XWayland, the X display takes our clients, else
// a screenshot of the last output comes back.
bool Sway::Ready(const std::string& lastOutput, const std::string& displayFile) {
    for (int n = 0; n < 10 && socket_.empty(); ++n)
        if (access((runtimeDir_ + "/wayland-" + std::to_string(n)).c_str(), F_OK) == 0)
            socket_ = "wayland-" + std::to_string(n);
    if (socket_.empty())
        return false;
    if (!displayFile.empty()) {
        if (access(displayFile.c_str(), F_OK) != 0)
            return false;
        display_ = ReadFile(displayFile);
        while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' '))
            display_.pop_back();
        return !display_.empty();
    }
    try {
        Screenshot(lastOutput);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

Sway::~Sway() {
    server_.reset();
    RemoveTree(dir_);
}

bool Sway::Command(const std::vector<std::string>& command) {
    std::string ipc;
    if (DIR* dir = opendir(runtimeDir_.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name).rfind("sway-ipc.", 0) == 0)
                ipc = runtimeDir_ + "/" + entry->d_name;
        closedir(dir);
    }
    if (ipc.empty())
        return false;
    Subprocess::Options options;
    options.Argv = {"swaymsg", "-s", ipc};
    options.Argv.insert(options.Argv.end(), command.begin(), command.end());
    options.StdoutPath = "/dev/null";
    Subprocess swaymsg(options);
    const auto status = swaymsg.Wait(10000);
    return status && status->Exited && status->Code == 0;
}

void Sway::Stop() {
    if (server_)
        server_->Stop();
}

std::map<std::string, std::string> Sway::Environment() const {
    return {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}};
}

Shot Sway::Screenshot(const std::string& output) const {
    const std::string file = dir_ + "/shot.ppm";
    Subprocess::Options options;
    options.Argv = {"grim", "-t", "ppm", "-o", output, file};
    options.SetEnv = Environment();
    options.StderrPath = "/dev/null";
    Subprocess grim(options);
    const auto status = grim.Wait(10000);
    if (!status || !status->Exited || status->Code != 0)
        throw std::runtime_error("grim could not take output " + output);
    const std::string data = ReadFile(file);
    std::remove(file.c_str());
    return ParsePpm(data);
}

std::string Sway::Log() const {
    return ReadFile(dir_ + "/log");
}

}  // namespace testsupport
