// Opening the desktop this process was started on, as that desktop asks: in a Wayland
// session the Wayland port, falling back to the X display when the compositor cannot be
// reached; the X11 port, full screen or in the window a screen-saver host names in
// XSCREENSAVER_WINDOW; on Windows the Win32 port, full screen, in the preview of the
// screen-saver settings, or their Settings button's box. The program names itself; the
// desktop knows no program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform.h"

namespace platform {

// What a program tells the desktop of itself before it opens.
struct DesktopNames {
    // Starts the messages told before the program's windows exist and the one printed when
    // the display is lost; captions the Windows settings' box.
    std::string ProgramName;
    // The name its windows are registered under on Windows.
    std::string WindowClass;
    // The environment variable in which a user names the output the program shows on in a
    // Wayland session ("DP-2"); the others are covered in black.
    std::string OutputVariable;
};

// No desktop opened: the reason each desktop tried gave, the X display's first, as it names
// what a user most often has to set.
class DesktopUnavailable : public Error {
public:
    explicit DesktopUnavailable(std::vector<std::string> reasons)
        : Error(reasons.empty() ? std::string() : reasons.front()), reasons_(std::move(reasons)) {}
    const std::vector<std::string>& Reasons() const { return reasons_; }

private:
    std::vector<std::string> reasons_;
};

// The port to run the program on, for the desktop this process was started on; null when the
// desktop asked for something else and it is done (the Windows settings' Settings button: its box
// was shown and closed). Throws DesktopUnavailable when none opens.
std::unique_ptr<Platform> OpenPlatform(const DesktopNames& names);

// Tells a user why the program cannot start or go on, where the desktop shows such things:
// standard error on X11 and Wayland, a message box on Windows.
void TellFailure(const DesktopNames& names, const std::string& text);

}  // namespace platform
