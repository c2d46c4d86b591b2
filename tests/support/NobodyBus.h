// A session bus of a test's own, like the one a desktop session starts, for a server run as
// nobody (NobodyFolder): the bus runs as nobody too, and lets our user (root) join it, so the
// test can call the server's D-Bus interfaces. Ready when the constructor returns, gone with
// the object: end the server that uses it first.
//
//   testsupport::NobodyBus bus(*folder);
//   options.SetEnv["DBUS_SESSION_BUS_ADDRESS"] = bus.Address();
#pragma once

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

private:
    std::string address_;
    std::unique_ptr<Subprocess> daemon_;
};

}  // namespace testsupport
