// A session bus of a test's own, like the one a desktop session starts, for a server run as
// nobody (NobodyFolder): the bus runs as nobody too, and lets our user (root) join it, so the
// test can call the server's D-Bus interfaces. Ready when the constructor returns, gone with
// the object: end the server that uses it first.
//
//   testsupport::NobodyBus bus(*folder);
//   options.SetEnv["DBUS_SESSION_BUS_ADDRESS"] = bus.Address();
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

#include "Subprocess.h"

namespace testsupport {

class NobodyFolder;

class NobodyBus {
public:
    // Its socket and log in `folder`. Throws std::runtime_error (with the bus's log) when it
    // does not come up within the deadline.
    explicit NobodyBus(const NobodyFolder& folder, int startTimeoutMs = 20000);
    ~NobodyBus();
    NobodyBus(const NobodyBus&) = delete;
    NobodyBus& operator=(const NobodyBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS or sd_bus_set_address.
    const std::string& Address() const { return address_; }

    // A connection of our own to the bus, for the caller to close (sd_bus_flush_close_unref).
    // Throws std::runtime_error naming `whose` bus when it cannot be had.
    sd_bus* Join(const std::string& whose) const;

private:
    std::string address_;
    std::unique_ptr<Subprocess> daemon_;
};

// "what: the error's text (the bus's message)", for a failed sd-bus call.
std::string BusFailure(const std::string& what, int error, const sd_bus_error* detail);

}  // namespace testsupport
