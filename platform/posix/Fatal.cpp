/*
 * Ends the process from places where little else may run: the message is built and stored ahead of
 * time, so the end itself is one write and an _exit, with no allocation.
 */
#include "Fatal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SystemText.h"

namespace platform {

void Die(const char* text, size_t length, int status) {
    ssize_t ignored = write(STDERR_FILENO, text, length);
    (void)ignored;
    _exit(status);
}

std::string ProgramName(const std::string& given) {
    return given.empty() ? program_invocation_short_name : given;
}

ConnectionLoss::ConnectionLoss(const std::string& program, const std::string& kind,
                               const std::string& name) {
    const std::string text =
        program + ": lost the connection to the " + kind + " " + QuotedText(name) + "\n";
    // A name too long for the buffer still leaves the line ended.
    length_ = std::min(text.size(), sizeof text_);
    std::memcpy(text_, text.data(), length_);
    // A text of 600 bytes is cut to 512 and text_[511] becomes the newline.
    if (length_ == sizeof text_)
        text_[length_ - 1] = '\n';
}

void ConnectionLoss::Die() const {
    platform::Die(text_, length_, 1);
}

}  // namespace platform
