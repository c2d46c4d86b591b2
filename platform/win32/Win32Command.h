// What Windows asks of a screen saver on its command line, read without any call of Windows,
// so the words alone decide and the reading is the same on every system. Windows starts a saver
// with "/s" to run it, "/p HWND" (or "/p:HWND") to draw a preview into a window of its settings
// dialog, and "/c" (or "/c:HWND") when the user presses Settings; "-" may stand for "/" and the
// letter may be upper case. The window is written in decimal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SaverCommand {
    enum class Mode {
        Run,       // "/s", nothing, or anything else: full screen
        Preview,   // draw into a child of Window
        Settings,  // the Settings button: a box owned by Window (none: 0)
    };
    Mode Kind = Mode::Run;
    // The window named, 0 when none was or its text is no window number.
    uint64_t Window = 0;
    // The text that named it, as it was written, for a message about it.
    std::string WindowText;
};

// `arguments` are those after the program's name, in UTF-8.
SaverCommand ReadSaverCommand(const std::vector<std::string>& arguments);

}  // namespace platform
