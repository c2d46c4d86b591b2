// A fault in a form description, reported as "file:line: error: message".
#pragma once

#include <stdexcept>
#include <string>

namespace tools {

class FormError : public std::runtime_error {
public:
    FormError(const std::string& source, int line, const std::string& message)
        : std::runtime_error(source + ":" + std::to_string(line) + ": error: " + message),
          line_(line),
          message_(message) {}

    int Line() const { return line_; }
    const std::string& Message() const { return message_; }

private:
    int line_;
    std::string message_;
};

}  // namespace tools
