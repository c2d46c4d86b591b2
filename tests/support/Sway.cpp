/*
 * Runs a private sway as the user nobody, on headless outputs or on windows of an X display, and
 * lets tests take screenshots, send commands and close outputs. The constructor prepares X access
 * if needed, writes the config, starts the server, then polls Ready until a client can use it or
 * startup has failed. Ready also fills in socket_, and display_ with XWayland; Environment hands
 * the socket to clients, among them grim. Screenshots go through a PPM file in the instance's
 * folder, which is parsed into a Shot.
 */
#include "Sway.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <X11/Xlib.h>

#include "Deadline.h"
#include "NobodyServer.h"

namespace testsupport {

namespace {

// A binary PPM (P6, 8 bits a channel) as grim writes it.
Shot ParsePpm(const std::string& data) {
    int width = 0, height = 0, maxValue = 0, header = 0;
    // The %n stores how many characters were read and is not counted in the result, hence 3. For
    // "P6 640 480 255" it is 14, so with the one character after it the pixels start at 15.
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &header) != 3 ||
        width <= 0 || height <= 0 || maxValue != 255)
        throw std::runtime_error("grim wrote no 8-bit PPM");
    // One whitespace character ends the header.
    const size_t start = static_cast<size_t>(header) + 1;
    // Checked before any pixel is read: 640 x 480 needs 921600 bytes after the header.
    if (data.size() < start + static_cast<size_t>(width) * height * 3)
        throw std::runtime_error("grim's PPM is short");
    Shot shot;
    shot.Width = width;
    shot.Height = height;
    shot.Pixels.resize(static_cast<size_t>(width) * height);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + start);
    // Three bytes become one 0x00RRGGBB value, the form colors are compared in.
    for (size_t i = 0; i < shot.Pixels.size(); ++i)
        shot.Pixels[i] =
            static_cast<uint32_t>(bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
    return shot;
}

// What grim, given `arguments` before the file, wrote of the screen to `file`; throws
// std::runtime_error, naming `what`, when it fails.
Shot Grim(const std::map<std::string, std::string>& environment,
          const std::vector<std::string>& arguments, const std::string& file,
          const std::string& what) {
    Subprocess::Options options;
    options.Argv = {"grim", "-t", "ppm"};
    options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
    options.Argv.push_back(file);
    options.SetEnv = environment;
    options.StderrPath = "/dev/null";
    // If grim hangs past the deadline, the throw below destroys this object, which stops it.
    Subprocess grim(options);
    const auto status = grim.Wait(10000);
    if (!status || !status->Exited || status->Code != 0)
        throw std::runtime_error("grim could not take " + what);
    const std::string data = ReadWholeFile(file);
    std::remove(file.c_str());
    return ParsePpm(data);
}

}  // namespace

// The rectangle is not clipped here, and the right and bottom edges are exclusive.
int Shot::Count(uint32_t color, int left, int top, int width, int height) const {
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            count += At(x, y) == color;
    return count;
}

// The two lists follow what startup runs: with XWayland the config calls xhost, otherwise Ready
// takes a screenshot with grim.
std::optional<std::string> Sway::Unavailable(bool xwayland) {
    return NobodyCannotRun(
        "sway", xwayland ? std::vector<const char*>{"sway", "setpriv", "Xwayland", "xhost"}
                         : std::vector<const char*>{"sway", "setpriv", "grim"});
}

// Delegates to the other constructor, leaving all other options at their defaults.
Sway::Sway(const std::vector<std::pair<int, int>>& outputs, const std::vector<std::string>& config)
    : Sway([&] {
          Options options;
          options.Outputs = outputs;
          options.Config = config;
          return options;
      }()) {}

Sway::Sway(const Options& options)
    : folder_(std::make_unique<NobodyFolder>("sway")),
      dir_(folder_->Dir()),
      runtimeDir_(folder_->Runtime()) {
    // Must precede the start of sway, which connects to this display as nobody and would be
    // refused.
    if (!options.X11Display.empty()) {
        outputPrefix_ = "X11-";
        AdmitToX(options.X11Display);
    }

    std::ofstream config(dir_ + "/config");
    int left = 0;
    for (size_t i = 0; i < options.Outputs.size(); ++i) {
        // Outputs are numbered from 1, matching OutputName, and stand side by side: with 1024x768
        // and 800x600 the second is at x 1024.
        config << "output " << outputPrefix_ << i + 1 << " resolution " << options.Outputs[i].first
               << "x" << options.Outputs[i].second << " position " << left << " 0\n";
        left += options.Outputs[i].first;
    }
    // In the runtime folder, which is nobody's to write in.
    const std::string displayFile = runtimeDir_ + "/display";
    // The name is written to a .part file and then moved into place, so Ready, which polls for the
    // final name, cannot read a half-written one.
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
    // Closing flushes the text to disk before sway reads it.
    config.close();

    // With no outputs listed sway still gets one, so Ready has an output to ask for.
    const size_t outputs = std::max<size_t>(options.Outputs.size(), 1);
    Subprocess::Options process;
    process.Argv = AsNobody({"sway", "-c", dir_ + "/config"});
    // pixman renders in software, so no GPU is needed, and the libinput setting lets sway start
    // without input devices.
    process.SetEnv = {{"XDG_RUNTIME_DIR", runtimeDir_},
                      {"WLR_RENDERER", "pixman"},
                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                      {"HOME", dir_}};
    // Inherited values would refer to the desktop the tests themselves run in, not to this
    // instance.
    process.UnsetEnv = {"WAYLAND_DISPLAY", "SWAYSOCK"};
    if (options.X11Display.empty()) {
        process.SetEnv["WLR_BACKENDS"] = "headless";
        process.SetEnv["WLR_HEADLESS_OUTPUTS"] = std::to_string(outputs);
        process.UnsetEnv.push_back("DISPLAY");
    } else {
        process.SetEnv["WLR_BACKENDS"] = "x11";
        process.SetEnv["WLR_X11_OUTPUTS"] = std::to_string(outputs);
        process.SetEnv["DISPLAY"] = options.X11Display;
    }
    // Giving both streams the same path makes Subprocess share one open file between them; Log
    // reads it back.
    process.StdoutPath = dir_ + "/log";
    process.StderrPath = dir_ + "/log";
    server_ = std::make_unique<Subprocess>(process);

    // The highest-numbered output is the one tried, as a sign that the requested number of outputs
    // is there.
    const std::string last = OutputName(static_cast<int>(outputs));
    // The wait also ends when sway exits, so a bad config fails at once instead of using up the
    // timeout. That is why Running is asked again below.
    const bool up = WaitUntil(
        [&] { return !server_->Running() || Ready(last, options.XWayland ? displayFile : ""); },
        options.StartTimeoutMs, 50);
    if (!up || !server_->Running()) {
        // The log is read before the exception unwinds the members, while its folder still exists.
        const std::string log = Log();
        server_.reset();
        throw std::runtime_error("sway did not come up: " + log);
    }
}

// Ready once its socket is there and, with XWayland, the X display takes our clients, else
// a screenshot of the last output comes back.
bool Sway::Ready(const std::string& lastOutput, const std::string& displayFile) {
    // A socket found in one poll stays in socket_ for the next, so the search is not repeated
    // while the rest of startup is awaited.
    for (int n = 0; n < 10 && socket_.empty(); ++n)
        if (access((runtimeDir_ + "/wayland-" + std::to_string(n)).c_str(), F_OK) == 0)
            socket_ = "wayland-" + std::to_string(n);
    if (socket_.empty())
        return false;
    if (!displayFile.empty()) {
        if (access(displayFile.c_str(), F_OK) != 0)
            return false;
        display_ = ReadWholeFile(displayFile);
        // echo ends the name with a newline, which must not become part of a DISPLAY value.
        while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' '))
            display_.pop_back();
        return !display_.empty();
    }
    // A failed screenshot is expected during startup and only means that the caller should poll
    // again.
    try {
        Screenshot(lastOutput);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

Sway::~Sway() = default;

std::string Sway::OutputName(int number) const {
    return outputPrefix_ + std::to_string(number);
}

// sway, as nobody, may connect; and the names its X11 backend looks up only if they exist
// (it closes an output whose window is asked to close) are made, so they do. The server keeps
// both after we leave (-noreset).
void Sway::AdmitToX(const std::string& display) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x)
        throw std::runtime_error("cannot open the X display " + display + " for sway");
    for (const char* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"})
        XInternAtom(x, name, False);
    char type[] = "localuser", user[] = "nobody";
    XServerInterpretedAddress address{};
    address.type = type;
    // Lengths exclude the terminating null: 9 for "localuser" and 6 for "nobody".
    address.typelength = sizeof type - 1;
    address.value = user;
    address.valuelength = sizeof user - 1;
    XHostAddress host{};
    host.family = FamilyServerInterpreted;
    host.length = sizeof address;
    host.address = reinterpret_cast<char*>(&address);
    XAddHost(x, &host);
    // Waits until the server has processed the requests, so access is granted before sway is
    // started.
    XSync(x, False);
    XCloseDisplay(x);
    x11Display_ = display;
}

// Finds the output's window among the root's children by its title, such as "wlroots - X11-1", and
// asks it to close. True means that the request was sent; sway handles it later, so a test has to
// wait for the effect.
bool Sway::CloseOutput(const std::string& output) {
    ::Display* x = XOpenDisplay(x11Display_.c_str());
    if (!x)
        return false;
    const Atom netWmName = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    const std::string wanted = "wlroots - " + output;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool sent = false;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !sent; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* name = nullptr;
        // The length is in 32-bit units, so up to 1024 bytes of the title are read. Xlib adds a
        // null byte after the data, which lets it be compared as a C string.
        if (XGetWindowProperty(x, children[i], netWmName, 0, 256, False, utf8, &type, &format,
                               &items, &after, &name) == Success &&
            name) {
            if (wanted == reinterpret_cast<const char*>(name)) {
                // As a window manager asks a window to close.
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] =
                    static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
                event.xclient.data.l[1] = CurrentTime;
                // With an empty event mask the server delivers the event to the client that
                // created the window, here sway.
                sent = XSendEvent(x, children[i], False, NoEventMask, &event) != 0;
            }
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    XSync(x, False);
    XCloseDisplay(x);
    return sent;
}

// The control socket's file name includes sway's process id, so it is looked up by prefix in the
// runtime folder. False covers a missing socket, a timeout and a command that swaymsg reports as
// failed.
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

// The Subprocess object is kept, so a second call just finds the server already ended.
void Sway::Stop() {
    if (server_)
        server_->Stop();
}

std::map<std::string, std::string> Sway::Environment() const {
    return {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}};
}

Shot Sway::Screenshot(const std::string& output) const {
    return GrimScreenshot(Environment(), output, dir_ + "/shot.ppm");
}

Shot GrimScreenshot(const std::map<std::string, std::string>& environment,
                    const std::string& output, const std::string& file) {
    // Without a name grim gets no -o and captures the whole layout.
    return Grim(
        environment,
        output.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-o", output}, file,
        "output " + output);
}

Shot Sway::Screenshot(int left, int top, int width, int height) const {
    // grim's geometry, "x,y wxh", in the layout's coordinates.
    const std::string geometry = std::to_string(left) + "," + std::to_string(top) + " " +
                                 std::to_string(width) + "x" + std::to_string(height);
    return Grim(Environment(), {"-g", geometry}, dir_ + "/shot.ppm", geometry);
}

std::string Sway::Log() const {
    return ReadWholeFile(dir_ + "/log");
}

}  // namespace testsupport
