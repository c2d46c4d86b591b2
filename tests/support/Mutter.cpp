/*
 * Runs a headless compositor on a private session bus and drives it through D-Bus calls. The
 * constructor builds the parts in order of need: folder, bus, server process, a bus connection,
 * then an input session. That connection and the session's object path are shared state: the input
 * methods send their events to the path through Notify, while the monitor change goes to the
 * display configuration object. A failed D-Bus call becomes a std::runtime_error with BusFailure's
 * text, except while the constructor is still polling.
 */
#include "Mutter.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "Deadline.h"
#include "NobodyBus.h"
#include "NobodyServer.h"

namespace testsupport {

namespace {

// Used in three places that must agree: the server's command line, the constructor's wait for the
// socket file, and the WAYLAND_DISPLAY given to clients.
constexpr const char* Socket = "mutter-test";
// Serves both as the bus name to call and as the interface name, as DisplayConfig does below.
constexpr const char* RemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* DisplayConfig = "org.gnome.Mutter.DisplayConfig";

}  // namespace

std::optional<std::string> Mutter::Unavailable() {
    return NobodyCannotRun("mutter", {"mutter", "dbus-daemon", "setpriv"});
}

Mutter::Mutter(const std::vector<std::pair<int, int>>& monitors, int startTimeoutMs)
    : folder_(std::make_unique<NobodyFolder>("mutter")), monitors_(monitors) {
    bus_ = std::make_unique<NobodyBus>(*folder_, startTimeoutMs);

    // Each size becomes one option, in the order given: {1280, 720} gives
    // --virtual-monitor=1280x720. KeepOnlyMonitor relies on that order to match a name to an index
    // in monitors_.
    Subprocess::Options options;
    std::vector<std::string> argv = {"mutter", "--headless", "--wayland", "--no-x11",
                                     std::string("--wayland-display=") + Socket};
    for (const auto& [width, height] : monitors)
        argv.push_back("--virtual-monitor=" + std::to_string(width) + "x" + std::to_string(height));
    options.Argv = AsNobody(argv);
    // The memory backend keeps settings out of the user's stored ones. The display variables are
    // unset below so that the server does not pick up the desktop the test itself may run in.
    options.SetEnv = {{"XDG_RUNTIME_DIR", folder_->Runtime()},
                      {"HOME", folder_->Dir()},
                      {"DBUS_SESSION_BUS_ADDRESS", bus_->Address()},
                      {"GSETTINGS_BACKEND", "memory"}};
    options.UnsetEnv = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"};
    options.StdoutPath = folder_->Dir() + "/log";
    options.StderrPath = folder_->Dir() + "/log";
    server_ = std::make_unique<Subprocess>(options);

    try {
        client_ = bus_->Join("mutter");
    } catch (...) {
        server_.reset();
        throw;
    }
    // Up once its socket is there and it answers on the bus.
    const std::string socket = folder_->Runtime() + "/" + Socket;
    // A dead server also ends the wait, so a crash at startup is reported at once and not after
    // the full timeout. A failed GetCurrentState just means another try 50 ms later. Since the
    // wait can end for either reason, the server is checked again afterwards.
    const bool up = WaitUntil(
        [&] {
            if (!server_->Running() || access(socket.c_str(), F_OK) != 0)
                return !server_->Running();
            sd_bus_error detail = SD_BUS_ERROR_NULL;
            sd_bus_message* reply = nullptr;
            const int called =
                sd_bus_call_method(client_, DisplayConfig, "/org/gnome/Mutter/DisplayConfig",
                                   DisplayConfig, "GetCurrentState", &detail, &reply, "");
            sd_bus_message_unref(reply);
            sd_bus_error_free(&detail);
            return called >= 0;
        },
        startTimeoutMs, 50);
    if (!up || !server_->Running()) {
        // The log is copied while the folder still exists. A constructor that throws gets no
        // destructor call, so the raw connection has to be closed by hand here.
        const std::string log = Log();
        sd_bus_flush_close_unref(client_);
        client_ = nullptr;
        server_.reset();
        throw std::runtime_error("mutter did not come up: " + log);
    }
    StartInput();
}

// The order matters: our connection closes first, then the server ends while its bus still runs,
// then the bus. The folder holding their sockets and logs goes last, as a member.
Mutter::~Mutter() {
    if (client_)
        sd_bus_flush_close_unref(client_);
    server_.reset();
    bus_.reset();
}

// Creates a session and starts it, leaving its object path in session_. The constructor calls it
// once, and ReplugInput calls it again for a fresh session.
void Mutter::StartInput() {
    sd_bus_error detail = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int error = sd_bus_call_method(client_, RemoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                                   RemoteDesktop, "CreateSession", &detail, &reply, "");
    const char* path = nullptr;
    if (error >= 0)
        error = sd_bus_message_read(reply, "o", &path);
    // The path points into the reply's memory, so it is copied before the reply is released.
    if (error >= 0)
        session_ = path;
    sd_bus_message_unref(reply);
    if (error >= 0)
        error = sd_bus_call_method(client_, RemoteDesktop, session_.c_str(),
                                   "org.gnome.Mutter.RemoteDesktop.Session", "Start", &detail,
                                   nullptr, "");
    if (error < 0) {
        // The text is built before the error is freed, because BusFailure reads the bus's message
        // out of it.
        const std::string message = BusFailure("mutter gives no input session", error, &detail);
        sd_bus_error_free(&detail);
        throw std::runtime_error(message);
    }
    sd_bus_error_free(&detail);
}

std::string Mutter::MonitorName(int number) {
    return "Meta-" + std::to_string(number);
}

void Mutter::KeepOnlyMonitor(const std::string& name) {
    int number = -1;
    for (size_t i = 0; i < monitors_.size(); ++i)
        if (MonitorName(static_cast<int>(i)) == name)
            number = static_cast<int>(i);
    if (number < 0)
        throw std::runtime_error("mutter has no monitor " + name);
    sd_bus_error detail = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Only the leading serial of the state is read. It has to be sent back with the new layout, as
    // mutter refuses one based on an outdated state.
    uint32_t serial = 0;
    int error = sd_bus_call_method(client_, DisplayConfig, "/org/gnome/Mutter/DisplayConfig",
                                   DisplayConfig, "GetCurrentState", &detail, &reply, "");
    if (error >= 0)
        error = sd_bus_message_read(reply, "u", &serial);
    sd_bus_message_unref(reply);
    // Its virtual monitors have one mode each, named by size and rate.
    const std::string mode = std::to_string(monitors_[number].first) + "x" +
                             std::to_string(monitors_[number].second) + "@60.000";
    sd_bus_message* call = nullptr;
    // From here each step runs only if all before it succeeded, so the first failure is the one
    // reported. The message may still be null when it is released at the end, which sd-bus allows.
    if (error >= 0)
        error = sd_bus_message_new_method_call(client_, &call, DisplayConfig,
                                               "/org/gnome/Mutter/DisplayConfig", DisplayConfig,
                                               "ApplyMonitorsConfig");
    // Temporary (1): as a settings tool tries a layout, not written to the user's files.
    if (error >= 0)
        error = sd_bus_message_append(call, "uu", serial, 1u);
    if (error >= 0)
        error = sd_bus_message_open_container(call, 'a', "(iiduba(ssa{sv}))");
    if (error >= 0)
        error = sd_bus_message_open_container(call, 'r', "iiduba(ssa{sv})");
    // One logical monitor: position 0, 0, scale 1.0, transform 0 (not rotated), primary. The array
    // after it holds one entry of connector, mode and zero properties.
    if (error >= 0)
        error = sd_bus_message_append(call, "iidub", 0, 0, 1.0, 0u, 1);
    if (error >= 0)
        error = sd_bus_message_append(call, "a(ssa{sv})", 1, name.c_str(), mode.c_str(), 0);
    if (error >= 0)
        error = sd_bus_message_close_container(call);
    if (error >= 0)
        error = sd_bus_message_close_container(call);
    if (error >= 0)
        error = sd_bus_message_append(call, "a{sv}", 0);
    // The timeout is in microseconds, so this waits up to ten seconds.
    if (error >= 0)
        error = sd_bus_call(client_, call, 10 * 1000 * 1000, &detail, nullptr);
    sd_bus_message_unref(call);
    if (error < 0) {
        const std::string message = BusFailure("mutter kept its monitors", error, &detail);
        sd_bus_error_free(&detail);
        throw std::runtime_error(message);
    }
    sd_bus_error_free(&detail);
}

namespace {

// The values pass through C variable arguments, which convert nothing to fit the signature: "d"
// needs a double, "b" an int, "i" and "u" 32-bit integers. An int given for "d" would be misread.
template <typename... Values>
void Notify(sd_bus* bus, const std::string& session, const char* method, const char* types,
            Values... values) {
    sd_bus_error detail = SD_BUS_ERROR_NULL;
    const int error = sd_bus_call_method(bus, RemoteDesktop, session.c_str(),
                                         "org.gnome.Mutter.RemoteDesktop.Session", method, &detail,
                                         nullptr, types, values...);
    if (error < 0) {
        const std::string message =
            BusFailure(std::string("mutter took no ") + method, error, &detail);
        sd_bus_error_free(&detail);
        throw std::runtime_error(message);
    }
    sd_bus_error_free(&detail);
}

}  // namespace

// After Stop, session_ names an ended session until StartInput replaces it, so no event may be
// sent in between.
void Mutter::ReplugInput() {
    Notify(client_, session_, "Stop", "");
    StartInput();
}

void Mutter::MovePointer(double dx, double dy) {
    Notify(client_, session_, "NotifyPointerMotionRelative", "dd", dx, dy);
}

// The button goes as a signed "i", while Tap's key goes as an unsigned "u"; the last value is 1
// for pressed and 0 for released.
void Mutter::Click(uint32_t button) {
    Notify(client_, session_, "NotifyPointerButton", "ib", static_cast<int32_t>(button), 1);
    Notify(client_, session_, "NotifyPointerButton", "ib", static_cast<int32_t>(button), 0);
}

void Mutter::Tap(uint32_t key) {
    Notify(client_, session_, "NotifyKeyboardKeycode", "ub", key, 1);
    Notify(client_, session_, "NotifyKeyboardKeycode", "ub", key, 0);
}

// The three belong together: WAYLAND_DISPLAY is a bare socket name, which a client looks up inside
// XDG_RUNTIME_DIR.
std::map<std::string, std::string> Mutter::Environment() const {
    return {{"XDG_RUNTIME_DIR", folder_->Runtime()},
            {"WAYLAND_DISPLAY", Socket},
            {"DBUS_SESSION_BUS_ADDRESS", bus_->Address()}};
}

std::string Mutter::Log() const {
    return ReadWholeFile(folder_->Dir() + "/log");
}

}  // namespace testsupport
