#include "Win32Command.h"

#include <cctype>
#include <limits>

namespace platform {

namespace {

// A window handle as Windows writes it for a saver: decimal digits alone, not 0, and within
// the 32 bits a handle has on every Windows.
uint64_t WindowNumber(const std::string& text) {
    if (text.empty() || text.size() > 10)
        return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= std::numeric_limits<uint32_t>::max() ? value : 0;
}

}  // namespace

SaverCommand ReadSaverCommand(const std::vector<std::string>& arguments) {
    SaverCommand command;
    if (arguments.empty())
        return command;
    const std::string& first = arguments[0];
    // One letter after the switch sign, alone or followed by ":" and the window.
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-') ||
        (first.size() > 2 && first[2] != ':'))
        return command;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(first[1])));
    if (letter == 'p')
        command.Kind = SaverCommand::Mode::Preview;
    else if (letter == 'c')
        command.Kind = SaverCommand::Mode::Settings;
    else
        return command;
    if (first.size() > 2)
        command.WindowText = first.substr(3);
    else if (arguments.size() > 1)
        command.WindowText = arguments[1];
    command.Window = WindowNumber(command.WindowText);
    return command;
}

}  // namespace platform
