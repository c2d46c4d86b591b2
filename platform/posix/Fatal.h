// The one way out for a POSIX port that cannot go on (its display server gone, a deadline
// run out): a line on standard error, then the process ends at once with a status, running
// none of the program's own teardown, which would only talk to what is gone. Safe where
// almost nothing else is: in a signal handler, in a library's callback that must not return.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Writes `length` bytes of `text` to standard error, then _exit(status).
[[noreturn]] void Die(const char* text, size_t length, int status);

// The name the program's messages start with: `given`, else the executable's.
std::string ProgramName(const std::string& given);

// The message and status of a lost connection, written while the program can still
// allocate, so that Die can give them where it can no longer:
// "<program>: lost the connection to the <kind> \"<name>\"", status 1.
class ConnectionLoss {
public:
    ConnectionLoss() = default;
    // `kind` as the messages name the desktop ("X display"); `name` comes from outside the
    // program (DISPLAY, WAYLAND_DISPLAY) and is quoted, its control characters written out.
    ConnectionLoss(const std::string& program, const std::string& kind, const std::string& name);

    [[noreturn]] void Die() const;

private:
    char text_[512] = "";
    size_t length_ = 0;
};

}  // namespace platform
