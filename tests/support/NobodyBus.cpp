/*
 * Runs a private dbus-daemon and opens connections to it. The constructor writes a configuration
 * file naming a socket in the runtime folder, starts the daemon on it and waits for the socket to
 * appear. Join then connects to the same address, as often as asked, and BusFailure words the
 * errors of sd-bus calls.
 */
#include "NobodyBus.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "Deadline.h"
#include "NobodyServer.h"

namespace testsupport {

namespace {

// A session bus, which our user may join as well as nobody, whom the bus runs as; it starts
// no services of its own.
constexpr const char* Config = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>@LISTEN@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

NobodyBus::NobodyBus(const NobodyFolder& folder, int startTimeoutMs) {
    const std::string socket = folder.Runtime() + "/bus";
    address_ = "unix:path=" + socket;
    const std::string configPath = folder.Dir() + "/bus.conf";
    {
        std::string config = Config;
        config.replace(config.find("@LISTEN@"), std::strlen("@LISTEN@"), address_);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the daemon starts and reads it.
        std::ofstream(configPath) << config;
    }
    const std::string log = folder.Dir() + "/bus.log";
    Subprocess::Options options;
    // With --nofork the daemon stays the process we started, so Running() speaks for the daemon
    // itself.
    options.Argv =
        AsNobody({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + configPath});
    options.StdoutPath = log;
    options.StderrPath = log;
    daemon_ = std::make_unique<Subprocess>(options);
    // A daemon that exits ends the wait early too, hence the second check of Running().
    if (!WaitUntil([&] { return !daemon_->Running() || access(socket.c_str(), F_OK) == 0; },
                   startTimeoutMs, 20) ||
        !daemon_->Running()) {
        daemon_.reset();
        throw std::runtime_error("the session bus did not come up: " + ReadWholeFile(log));
    }
}

NobodyBus::~NobodyBus() = default;

sd_bus* NobodyBus::Join(const std::string& whose) const {
    sd_bus* client = nullptr;
    // The address must be set before the start, and being a bus client makes sd-bus register with
    // the daemon by its Hello call.
    int error = sd_bus_new(&client);
    if (error >= 0)
        error = sd_bus_set_address(client, address_.c_str());
    if (error >= 0)
        error = sd_bus_set_bus_client(client, 1);
    if (error >= 0)
        error = sd_bus_start(client);
    if (error < 0) {
        // If sd_bus_new failed, the pointer is still null, which this call accepts.
        sd_bus_flush_close_unref(client);
        throw std::runtime_error(
            BusFailure("cannot join " + whose + "'s session bus", error, nullptr));
    }
    return client;
}

// sd-bus returns negative errno values, so the sign is turned for strerror: -ENOENT gives "what:
// No such file or directory". The detail may be null, as from Join.
std::string BusFailure(const std::string& what, int error, const sd_bus_error* detail) {
    std::string text = what + ": " + std::strerror(-error);
    if (detail && detail->message)
        text += std::string(" (") + detail->message + ")";
    return text;
}

}  // namespace testsupport
