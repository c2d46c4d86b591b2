// Texts that messages take from outside the program: values of the environment, shown quoted
// with their control characters written out, so a value cannot clear the terminal, move the
// cursor or forge a line of its own; and the system's reason for a failed call, with the
// limit to raise when the reason is a full table of open files.
#pragma once

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

// "\"" + text + "\"", a control character, a backslash or a double quote inside written as
// \xNN, \\ or \".
inline std::string QuotedText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        } else if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The system's text for `error` (an errno value); for a process out of file descriptors,
// what its limit is and where it is set.
inline std::string SystemReason(int error) {
    std::string reason = std::strerror(error);
    if (error == EMFILE) {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            reason += " (the limit of open files for this process, ulimit -n, is " +
                      std::to_string(limit.rlim_cur) + ")";
    } else if (error == ENFILE) {
        reason += " (the system's table of open files is full)";
    }
    return reason;
}

}  // namespace platform
